#include "App/Doubles/StaticFolderImporter.h"

void StaticFolderImporter::reset()
{
    m_next.reset();
    m_openCount = 0;
    emit openCountChanged();
}

void StaticFolderImporter::present(int request)
{
    ++m_openCount;
    emit openCountChanged();
    if (m_next)
        answerChosen(request, *m_next);
    else
        answerDismissed(request);
}
