/*
 * Exposes SidebarSection to QML by raw string. Each lookup parses the raw value with fromRaw and
 * answers false or empty for unknown text. visible() and all() rebuild their lists in table order
 * on each read.
 */
#include "Features/Root/SidebarSections.h"

#include "Features/Root/SidebarSection.h"

#include <QVariantMap>

QVariantList SidebarSections::visible() const
{
    QVariantList sections;
    for (const SidebarSection section : visibleSections()) {
        // The keys are the names QML reads. The :: prefix reaches the free functions that the
        // members title and symbolName would otherwise hide.
        sections.append(QVariantMap{
            {QStringLiteral("raw"), toRaw(section)},
            {QStringLiteral("title"), ::title(section)},
            {QStringLiteral("symbolName"), ::symbolName(section)},
        });
    }
    return sections;
}

QStringList SidebarSections::all() const
{
    QStringList raws;
    for (const SidebarSection section : allCases<SidebarSection>())
        raws.append(toRaw(section));
    return raws;
}

bool SidebarSections::isSection(const QString& raw) const
{
    return fromRaw<SidebarSection>(raw).has_value();
}

QString SidebarSections::title(const QString& raw) const
{
    // Text that is not a raw value, such as "Overview", gives an empty title.
    const auto section = fromRaw<SidebarSection>(raw);
    return section ? ::title(*section) : QString();
}

QString SidebarSections::symbolName(const QString& raw) const
{
    const auto section = fromRaw<SidebarSection>(raw);
    return section ? ::symbolName(*section) : QString();
}
