#pragma once

#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The program's own folder dialog, for desktops without a portal that chooses folders. The
// platform's native dialogs choose one folder only, so it is Qt's dialog with its views set to
// extended selection; only when those views are not found does it fall back to one folder.
namespace FolderDialogChooser {

// Makes `dialog` a folder chooser; true when its views take several folders at once.
bool configure(QFileDialog& dialog);

// Shows the dialog without blocking; `completion` gets the chosen folders in order, or nothing
// when the user cancelled.
void open(const QString& title, std::function<void(std::optional<QStringList>)> completion);

} // namespace FolderDialogChooser
