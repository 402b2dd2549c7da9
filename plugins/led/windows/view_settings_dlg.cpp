/*
 * Builds a key-selection dialog with a multi-select list backed by KeyModel, which reads the
 * dialog's allKeys by reference, and a line edit exchanged with condition through DoDataExchange.
 * DoModal calls OnInitDialog, which resets the model, selects the rows whose keys are in
 * visibleKeys and fills the edit, then runs the dialog through the platform prompter. done writes
 * the list selection back into visibleKeys. Object names carry the control ids so tests can find
 * the widgets.
 */
#include "windows/view_settings_dlg.h"

#include "platform/prompter.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QItemSelection>
#include <QListView>
#include <QPushButton>

// The keys as the list's rows, read from the dialog's allKeys.
class CViewSettingsDlg::KeyModel : public QAbstractListModel {
public:
    // The model holds only a reference to the vector, so a change to allKeys appears in the list
    // only after Refill.
    KeyModel(const std::vector<std::string>& keys, QObject* parent) : QAbstractListModel(parent), m_keys(keys) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_keys.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row check guards against an index left over from before allKeys shrank.
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
            return {};
        return QString::fromStdString(m_keys[static_cast<std::size_t>(index.row())]);
    }
    void Refill()
    {
        // An empty reset is enough because rowCount and data read the vector live; the reset only
        // tells the view that every row may have changed.
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<std::string>& m_keys;
};

CViewSettingsDlg::CViewSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("24004"));
    setWindowTitle(QStringLiteral("Anzeige-/Auswahl-Einstellungen"));
    QFont f = font();
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(8);
    setFont(f);

    // allKeys is a member built before this body runs, so the model's reference is valid for the
    // dialog's lifetime.
    m_keyModel = new KeyModel(allKeys, this);
    m_keyList = new QListView(this);
    m_keyList->setObjectName(QString::number(IDC_KEYLIST));
    m_keyList->setUniformItemSizes(true);
    m_keyList->setModel(m_keyModel);
    // In MultiSelection a plain click toggles a row, without any modifier key.
    m_keyList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_condition = new QLineEdit(this);
    m_condition->setObjectName(QString::number(IDC_CONDITION));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CViewSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CViewSettingsDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Angezeigte Spalten"), this), 0, 0, 1, 2);
    grid->addWidget(m_keyList, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Anzeige-/Auswahl-Bedingung"), this), 2, 0, 1, 2);
    grid->addWidget(m_condition, 3, 0, 1, 2);
    grid->addWidget(cancel, 4, 0);
    grid->addWidget(ok, 4, 1);
    resize(260, 320);
}

CViewSettingsDlg::~CViewSettingsDlg() = default;

void CViewSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, m_condition, condition);
}

void CViewSettingsDlg::OnInitDialog()
{
    m_keyModel->Refill();
    // The visible keys' rows, in runs of neighbours.
    QItemSelection selection;
    const int count = static_cast<int>(allKeys.size());
    // Runs of neighbouring rows become one range each; for example, with keys a, b, c, d and
    // visible b and c, this gives the single range 1..2, and visible a and c give 0..0 and 2..2.
    for (int row = 0; row < count;) {
        if (visibleKeys.count(allKeys[static_cast<std::size_t>(row)]) == 0) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && visibleKeys.count(allKeys[static_cast<std::size_t>(row)]) != 0)
            ++row;
        selection.select(m_keyModel->index(first), m_keyModel->index(row - 1));
    }
    // ClearAndSelect drops any selection left from an earlier run of the dialog.
    m_keyList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // UpdateData(false) copies condition into the line edit.
    UpdateData(false);
    m_keyList->setFocus();
}

int CViewSettingsDlg::DoModal()
{
    OnInitDialog();
    return platform::GetPrompter().RunModal(*this);
}

void CViewSettingsDlg::accept()
{
    // The dialog closes as Accepted only when the exchange succeeds; otherwise it stays open.
    if (UpdateData(true))
        QDialog::accept();
}

void CViewSettingsDlg::done(int result)
{
    // However the dialog ends, the selection becomes the visible keys; callers use it only
    // after "OK".
    visibleKeys.clear();
    for (const QItemSelectionRange& range : m_keyList->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Rows are checked against allKeys in case the vector changed while the dialog was
            // open; inserting into the set drops duplicates.
            if (row >= 0 && static_cast<std::size_t>(row) < allKeys.size())
                visibleKeys.insert(allKeys[static_cast<std::size_t>(row)]);
        }
    }
    QDialog::done(result);
}
