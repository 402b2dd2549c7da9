/*
 * A spectrum window list whose right-click menu holds one "Laden..." entry. Choosing a file there
 * removes the windows, loads the file into the list's attached set during a run of the host, and
 * then shows the set again.
 */
#include "windows/managing_spec_window_list.h"

#include "windows/host_scope.h"

#include "core/run_bracket.h"

#include "engine/spectra_set.h"
#include "platform/file_chooser.h"

#include <QMenu>
#include <QMouseEvent>

CManagingSpecWindowList::CManagingSpecWindowList(QWidget* parent) : CSpecWindowList(parent), m_menu(new QMenu(this))
{
    QAction* load = m_menu->addAction(QStringLiteral("Laden..."));
    load->setData(static_cast<int>(kLoad));
    // The action's object name is its id, as with the dialogs' controls.
    load->setObjectName(QString::number(kLoad));
    connect(load, &QAction::triggered, this, &CManagingSpecWindowList::OnLoad);
}

CManagingSpecWindowList::~CManagingSpecWindowList() = default;

void CManagingSpecWindowList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_menu->popup(viewport()->mapToGlobal(event->position().toPoint()));
        event->accept();
        return;
    }
    CSpecWindowList::mousePressEvent(event);
}

void CManagingSpecWindowList::OnLoad()
{
    // With no set attached there is nothing to load into, so the chooser is not even shown.
    if (spectra == nullptr)
        return;
    const QString path = platform::GetFileChooser().GetOpenFileName(this, QString(), QString(), QString());
    if (path.isEmpty())
        return;
    HostScope scope(m_host);
    RemoveAll();
    {
        // A run of the host: busy, with the bar and the abort.
        const RunBracket run(m_host);
        spectra->LoadChosenFile(path.toStdString());
    }
    SetSpectra(*spectra);
}
