/*
 * Moves values between a form's Qt controls and its variables in both directions, checking them on
 * the way back. UpdateData builds one CDataExchange and runs the form's DoDataExchange. Each DDX_
 * helper first records its control through PrepareCtrl, so a following DDV_ check or a failure
 * refers to that control. Fail shows the message, focuses the field and throws DataExchangeStop,
 * which unwinds the rest of DoDataExchange up to UpdateData, where it becomes false. Numbers go
 * through std::to_chars and std::from_chars, which ignore the locale, and std::string variables
 * are taken as UTF-8.
 */
#include "platform/data_exchange.h"

#include "platform/prompter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>

#include <xandril/xandril.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// Format is empty for an int and is (chars_format, precision) for floating types. The output is
// plain ASCII, so fromLatin1 keeps it exact.
template <typename T, typename... Format>
QString ToText(T value, Format... format)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The trimmed text as bytes, without one leading "+" (from_chars takes only "-").
template <typename T, typename... Format>
bool FromText(const QString& text, T& value, Format... format)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // One '+' is dropped only when a non-sign follows it, so "+5" reads 5, while "+-5", "++5" and
    // a lone "+" keep their sign and fail in from_chars below.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    T parsed{};
    const auto result = std::from_chars(first, last, parsed, format...);
    // first == last refuses an empty or blank text, result.ptr != last refuses trailing characters
    // such as "12abc", and a value outside T's range fails with result_out_of_range.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return false;
    // from_chars in general format accepts "inf" and "nan"; they are refused here.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(parsed))
            return false;
    }
    value = parsed;
    return true;
}

template <typename T>
void CheckRange(CDataExchange* pDX, T value, T minValue, T maxValue, const char* message, QString (*format)(T))
{
    // Limits and value are compared as T. The message formats the limits the same way the edit
    // shows numbers, so 0.5 and 2 appear as "0.5" and "2".
    if (!pDX->m_bSaveAndValidate || !pDX->LastFieldShown() || (value >= minValue && value <= maxValue))
        return;
    pDX->Fail(QString::fromUtf8(message).arg(format(minValue), format(maxValue)));
}

template <typename T>
void ExchangeNumber(CDataExchange* pDX, QLineEdit* edit, T& value, const char* message,
                    bool (*parse)(const QString&, T&), QString (*format)(T))
{
    // Recorded first, so that Fail below focuses and selects this edit.
    pDX->PrepareCtrl(edit);
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(format(value));
        return;
    }
    const QString text = edit->text();
    T parsed{};
    if (!parse(text, parsed)) {
        if (!pDX->LastFieldShown())
            return; // nothing the user can see or mend: the variable stays
        // Fail throws, so the assignment below is reached only with a parsed value.
        pDX->Fail(QString::fromUtf8(message));
    }
    // A text that still shows the variable keeps it: the digits the text leaves out are not lost.
    if (text != format(value))
        value = parsed;
}

template <typename Edit>
void ExchangeText(CDataExchange* pDX, Edit* edit, QString& value, QString (Edit::*get)() const,
                  void (Edit::*set)(const QString&))
{
    pDX->PrepareCtrl(edit);
    if (pDX->m_bSaveAndValidate) {
        value = (edit->*get)();
        return;
    }
    // An edit's length limit holds for typing; a text shown is shown whole.
    if constexpr (std::is_same_v<Edit, QLineEdit>) {
        // The limit only grows here; a shorter value leaves the limit the form set.
        if (value.size() > edit->maxLength())
            edit->setMaxLength(static_cast<int>(value.size()));
    }
    (edit->*set)(value);
}

// The UTF-8 of text, encoded in pieces that stay in the cache straight into the string: a text
// of megabytes makes no byte array of its whole length on the way. A piece never ends between
// the two halves of a surrogate pair, so the pieces encode as the whole text would.
std::string Utf8Of(const QString& text)
{
    std::string out;
    // One byte per UTF-16 unit is exact for ASCII; longer encodings grow the string as needed.
    out.reserve(static_cast<std::size_t>(text.size()));
    // A stateless encoder carries nothing from one call to the next, which is why a surrogate pair
    // must not be split between pieces.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    constexpr qsizetype kPiece = 8192;
    // requiredSpace gives the worst-case byte count for kPiece units, so every piece fits the
    // buffer.
    std::vector<char> buffer(static_cast<std::size_t>(encoder.requiredSpace(kPiece)));
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        // Example: if unit 8191 of a full piece is a high surrogate, the piece shrinks to 8191
        // units and the pair opens the next piece. The last piece is never shortened, and length >
        // 1 keeps a piece from becoming empty.
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate() && length > 1)
            --length;
        char* end = encoder.appendToBuffer(buffer.data(), QStringView(text).mid(at, length));
        out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
        at += length;
    }
    return out;
}

// Texts of std::string variables are UTF-8.
template <typename Edit>
void ExchangeStdText(CDataExchange* pDX, Edit* edit, std::string& value)
{
    // Reading back converts only the edit's text: the old value of a text of megabytes is not
    // converted for nothing.
    QString text = pDX->m_bSaveAndValidate ? QString() : QString::fromStdString(value);
    // Goes through the QString overload of the same edit type, so showing uses its length-limit
    // handling and saving takes the edit's text.
    DDX_Text(pDX, edit, text);
    if (pDX->m_bSaveAndValidate)
        value = Utf8Of(text);
}

} // namespace

DataExchangeStop::~DataExchangeStop() = default;

DataExchanger::~DataExchanger() = default;

bool DataExchanger::UpdateData(bool saveAndValidate)
{
    // The form has QWidget beside DataExchanger, so the cross-cast finds the widget. Without one
    // the result is null, which CDataExchange takes as no message parent.
    CDataExchange dx(dynamic_cast<QWidget*>(this), saveAndValidate);
    try {
        // Only DataExchangeStop is caught here; any other exception passes through UpdateData.
        DoDataExchange(&dx);
    } catch (const DataExchangeStop&) {
        return false;
    }
    return true;
}

void DataExchanger::DoDataExchange(CDataExchange*) {}

QString FormatInt(int value) { return ToText(value); }
// Precision 15 in general format gives "0.1" for 0.1 and "1e+20" for 1e20, as "%.15g" would.
QString FormatDouble(double value) { return ToText(value, std::chars_format::general, 15); }
QString FormatFloat(float value) { return ToText(value, std::chars_format::general, 6); }

bool ParseInt(const QString& text, int& value) { return FromText(text, value); }
bool ParseDouble(const QString& text, double& value) { return FromText(text, value, std::chars_format::general); }
bool ParseFloat(const QString& text, float& value) { return FromText(text, value, std::chars_format::general); }

void FillComboBox(QComboBox* combo, const ns_xandril::XMLEnumClass& entries)
{
    combo->clear();
    for (int i = 0; i < entries.getEntryCount(); ++i)
        combo->addItem(QString::fromStdString(entries.getEntry(i)));
}

} // namespace platform

CDataExchange::CDataExchange(QWidget* form, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate)
    , m_pDlgWnd(form)
{
}

void CDataExchange::PrepareCtrl(QWidget* field) { m_lastField = field; }

bool CDataExchange::LastFieldShown() const
{
    // The field and the boxes around it up to the form (or its window): one of them hidden
    // hides it. The form itself may be hidden or not shown yet; its shown fields count.
    for (const QWidget* w = m_lastField; w && w != m_pDlgWnd && !w->isWindow(); w = w->parentWidget()) {
        // isHidden is true only for a widget hidden explicitly, so a field of a form not yet shown
        // still counts as shown.
        if (w->isHidden())
            return false;
    }
    return true;
}

void CDataExchange::Fail(const QString& message)
{
    // The message comes before the focus change, with the form as its parent.
    platform::ShowMessage(m_pDlgWnd, QGuiApplication::applicationDisplayName(), message,
                          platform::PromptIcon::Warning);
    if (m_lastField) {
        m_lastField->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_lastField))
            edit->selectAll();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(m_lastField))
            text->selectAll();
    }
    // Thrown last, so the field keeps the focus and selection when UpdateData returns false.
    throw platform::DataExchangeStop();
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value)
{
    platform::ExchangeText(pDX, edit, value, &QLineEdit::text, &QLineEdit::setText);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, std::string& value)
{
    platform::ExchangeStdText(pDX, edit, value);
}

void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value)
{
    platform::ExchangeText(pDX, edit, value, &QPlainTextEdit::toPlainText, &QPlainTextEdit::setPlainText);
}

void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, std::string& value)
{
    platform::ExchangeStdText(pDX, edit, value);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value)
{
    platform::ExchangeNumber(pDX, edit, value, platform::dx_text::kInteger, &platform::ParseInt, &platform::FormatInt);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, double& value)
{
    platform::ExchangeNumber(pDX, edit, value, platform::dx_text::kNumber, &platform::ParseDouble,
                             &platform::FormatDouble);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value)
{
    platform::ExchangeNumber(pDX, edit, value, platform::dx_text::kNumber, &platform::ParseFloat,
                             &platform::FormatFloat);
}

void DDX_Check(CDataExchange* pDX, QAbstractButton* box, bool& value)
{
    pDX->PrepareCtrl(box);
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked();
    else
        box->setChecked(value);
}

void DDX_Radio(CDataExchange* pDX, const std::vector<QAbstractButton*>& group, int& value)
{
    if (group.empty())
        return;
    pDX->PrepareCtrl(group.front());
    const int count = static_cast<int>(group.size());
    if (pDX->m_bSaveAndValidate) {
        // -1 remains when no button of the group is checked.
        value = -1;
        for (int i = 0; i < count; ++i) {
            if (group[i]->isChecked()) {
                value = i;
                break;
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        QAbstractButton* button = group[i];
        // A value outside 0..count-1, such as -1, unchecks every button of the group.
        const bool checked = i == value;
        if (button->isChecked() == checked)
            continue;
        // An auto-exclusive button cannot be unchecked directly; -1 shows no choice.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(checked);
        button->setAutoExclusive(exclusive);
    }
}

void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, int& value)
{
    pDX->PrepareCtrl(combo);
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, ns_xandril::XMLEnumClass& value)
{
    pDX->PrepareCtrl(combo);
    if (combo->count() == 0)
        return;
    if (pDX->m_bSaveAndValidate) {
        // With no current item the enumeration keeps its index.
        if (combo->currentIndex() >= 0)
            value.setIndex(combo->currentIndex());
    } else {
        // An index past the entries filled in shows no selection.
        combo->setCurrentIndex(value.getIndex() < combo->count() ? value.getIndex() : -1);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue)
{
    platform::CheckRange(pDX, value, minValue, maxValue, platform::dx_text::kIntegerRange, &platform::FormatInt);
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue)
{
    platform::CheckRange(pDX, value, minValue, maxValue, platform::dx_text::kNumberRange, &platform::FormatDouble);
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minValue, float maxValue)
{
    platform::CheckRange(pDX, value, minValue, maxValue, platform::dx_text::kNumberRange, &platform::FormatFloat);
}
