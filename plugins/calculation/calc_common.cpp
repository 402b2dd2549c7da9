/*
 * Helpers shared by the calculation plug-in's modules and forms. Each one keeps no state, so they
 * may be called in any order; only FileSpectrum changes anything, and that is the ownership of the
 * spectrum passed to it.
 */
#include "calculation/calc_common.h"

#include "core/module_interface.h"
#include "core/plain_text.h"

#include <xandril/xandril.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace calc {

SPoint ClampedPoint(double x, double y)
{
    return SPoint(x < 0 ? 0.0 : x, y);
}

std::string ShortName(const std::string& path)
{
    const auto colon = path.rfind(':');
    // For "a:b:c" the last colon gives "c"; a path ending in ":" gives an empty name.
    return colon == std::string::npos ? path : path.substr(colon + 1);
}

std::string TrimmedShortName(const std::string& path)
{
    return trim(ShortName(path), kBlanks);
}

std::string DroppedShortNames(SpectrumTree& tree, const std::string& names)
{
    std::string shortNames;
    for (const Spectrum* s : tree.GetInserters(names, false)) {
        // The separator goes only between names, so a single spectrum yields no ";" and no
        // spectrum yields an empty string.
        if (!shortNames.empty())
            shortNames += ';';
        shortNames += TrimmedShortName(s->GetName());
    }
    return shortNames;
}

int SyncEnumFromSel(ns_param::Paramora& parameters, const std::string& name)
{
    ns_xandril::XMLEnumClass* entries = parameters.getEnumParameter(name);
    const int* sel = parameters.getIntParameter(name + "Sel");
    if (!entries || !sel || *sel < 0 || *sel >= entries->getEntryCount())
        return -1;
    if (entries->getIndex() != *sel)
        entries->setIndex(*sel);
    return *sel;
}

bool FileSpectrum(SpectrumTree& tree, std::unique_ptr<Spectrum> spectrum)
{
    if (!tree.AddInserter(spectrum.get()))
        return false;
    // The pointer is released only after the tree accepted it, so the tree owns it from then on;
    // on refusal the unique_ptr still holds it and deletes it on return.
    spectrum.release();
    return true;
}

} // namespace calc
