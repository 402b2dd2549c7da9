/*
 * Helpers shared by the interpolator modules. They read a clipboard object's "ClpValues" array,
 * file a spectrum or clipboard object in place of a same-named one, sort the points of a list only
 * when needed, and split ";"-lists into trimmed entries.
 */
#include "calculation/interpolator_common.h"

#include "calculation/calc_common.h"
#include "core/plain_text.h"

#include <paramora/parameter_types.h>

namespace calc {

std::optional<std::vector<double>> ClpValues(ClipboardObject& object)
{
    // The cast yields null both when the parameter is missing and when it holds another type, and
    // either case gives no value.
    const auto* array =
        dynamic_cast<const ns_param::Double1DArrayParameterType*>(object.GetParameters().getParameter(kClpValues));
    if (!array)
        return std::nullopt;
    return std::vector<double>(array->getValues(), array->getValues() + array->getCount());
}

bool ReplaceSpectrum(SpectrumTree& tree, std::unique_ptr<Spectrum> spectrum)
{
    // Any node already filed under the name is deleted first, so the tree afterwards holds the new
    // spectrum under it.
    if (tree.GetNodeByName(spectrum->GetName(), false, false))
        tree.DeleteInserters(spectrum->GetName());
    return FileSpectrum(tree, std::move(spectrum));
}

bool ReplaceClipboardObject(ClipboardTree& tree, std::unique_ptr<ClipboardObject> object)
{
    if (tree.GetNodeByName(object->GetName(), false, false))
        tree.DeleteInserters(object->GetName());
    // Ownership passes to the tree only once it has accepted the object; on refusal the unique_ptr
    // still frees it.
    if (!tree.AddInserter(object.get()))
        return false;
    object.release();
    return true;
}

void SortIfNeeded(const SpectrumList& list)
{
    if (!list.SpecsSorted())
        for (Spectrum* s : list)
            s->SortPoints();
}

std::vector<std::string> SplitSelection(const std::string& text)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    // The loop runs once past the last ";" so that the tail is read: "a; ;b" gives "a" and "b",
    // and an empty text gives none.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        std::string entry = trim(text.substr(start, end - start), kBlanks);
        if (!entry.empty())
            entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

} // namespace calc
