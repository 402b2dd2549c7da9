#include "ui/velmont_tree_view.h"

#include <QLocale>
#include <QString>

namespace {

// The languages whose order puts letters, digits and blanks as the byte order does with
// letters folded (no letter pairs sorted as one letter, as "aa" in Danish or "ch" in Czech).
bool KnowsPlainOrder(const QLocale& locale)
{
    return locale.language() == QLocale::German || locale.language() == QLocale::English;
}

} // namespace

const QCollator& TreeNameCollator()
{
    // The user's locale; the C locale would compare code points (umlauts after "Z"), so it
    // sorts in the language-neutral order instead, where "Äpfel" stands with "apfel".
    static QLocale made(QLocale::c());
    static QCollator collator;
    static bool ready = false;
    const QLocale wanted = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    if (!ready || wanted != made) {
        made = wanted;
        collator = QCollator(wanted);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(false);
        ready = true;
    }
    return collator;
}

bool TreeNamesHavePlainOrder()
{
    return KnowsPlainOrder(TreeNameCollator().locale());
}

bool IsPlainTreeName(const std::string& name)
{
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (!plain)
            return false;
    }
    return true;
}

bool PlainTreeNameLess(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        const int la = ca >= 'A' && ca <= 'Z' ? ca + ('a' - 'A') : ca;
        const int lb = cb >= 'A' && cb <= 'Z' ? cb + ('a' - 'A') : cb;
        if (la != lb)
            return la < lb;
    }
    return a.size() < b.size();
}

bool TreeNameLess(const std::string& a, const std::string& b)
{
    if (IsPlainTreeName(a) && IsPlainTreeName(b) && TreeNamesHavePlainOrder())
        return PlainTreeNameLess(a, b);
    return TreeNameCollator().compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
}
