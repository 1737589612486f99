/*
 * Builds a non-blocking Qt folder dialog and reports its answer once through a callback. configure
 * turns the dialog into a folder chooser and widens its content views to extended selection. open
 * creates the dialog, configures it and routes its selection and finished signals into the
 * completion.
 */
#include "App/FolderDialogChooser.h"

#include "Shared/Logging/Log.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>

bool FolderDialogChooser::configure(QFileDialog& dialog)
{
    // Only the non-native dialog has the named list and tree views that the loop below looks up.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(QDir::homePath());
    bool multiple = false;
    // Both the list and the detail view show the folder's content; the sidebar is a list view too
    // but holds places, not a selection.
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView")) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            multiple = true;
        }
    }
    return multiple;
}

void FolderDialogChooser::open(const QString& title, std::function<void(std::optional<QStringList>)> completion)
{
    // A QFileDialog is a widget, so a GUI-only application gets an immediate, synchronous nullopt.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCWarning(Log::app) << "No folder dialog can be shown without a widget application";
        completion(std::nullopt);
        return;
    }
    auto* dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!configure(*dialog))
        qCInfo(Log::app) << "The folder dialog chooses one folder at a time";
    // Accepting emits filesSelected before finished. The shared flag lets finished answer only
    // when nothing was selected, so completion runs once, with nullopt on cancel.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [completion, answered](const QStringList& paths) {
        *answered = true;
        completion(paths);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [completion, answered](int) {
        if (!*answered) {
            *answered = true;
            completion(std::nullopt);
        }
    });
    dialog->open();
}
