#include "ui/velmont_tree_view.h"

#include <QString>

bool TreeNameLess(const std::string& a, const std::string& b)
{
    // Plain ASCII names compare byte by byte with letters folded; others as Qt folds them.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80)
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        const int la = ca >= 'A' && ca <= 'Z' ? ca + ('a' - 'A') : ca;
        const int lb = cb >= 'A' && cb <= 'Z' ? cb + ('a' - 'A') : cb;
        if (la != lb)
            return la < lb;
    }
    if (a.size() == b.size())
        return false;
    // One name is the other's beginning: a non-ASCII rest still counts as longer.
    return a.size() < b.size();
}
