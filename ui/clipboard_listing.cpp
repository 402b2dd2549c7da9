/*
 * Turns a list of clipboard objects into log lines: an optional header naming the group of the
 * first object, then one line per object with its short name and its parameters. Every line is cut
 * to kMaxLine characters.
 */
#include "ui/clipboard_listing.h"

#include "core/clipboard_object.h"
#include "core/plain_text.h"

namespace {
constexpr std::size_t kMaxLine = 511;
}

std::vector<std::string> ClipboardListingLines(const std::list<ClipboardObject*>& objects)
{
    std::vector<std::string> lines;
    if (objects.empty())
        return lines;
    // Only the first object's name decides the header, and the last colon splits it, so "a:b:c"
    // gives the group "a:b".
    const std::string& first = objects.front()->GetName();
    if (const auto colon = first.rfind(':'); colon != std::string::npos)
        lines.push_back(CutToCharacters("Parametervektor(en) aus Gruppe \"" + first.substr(0, colon) + "\"", kMaxLine));
    for (const ClipboardObject* object : objects) {
        const std::string& name = object->GetName();
        const auto colon = name.rfind(':');
        // The part after the last colon starts the line, so "grp:obj" gives "obj: "; a name
        // without a colon is used whole.
        std::string line = (colon == std::string::npos ? name : name.substr(colon + 1)) + ": ";
        const ns_param::Paramora& parameters = object->GetParameters();
        // Each parameter with its own value (the reference list "ClpRefs" is left out).
        for (auto it = parameters.getFirstParameter(); it != parameters.getLastParameter(); ++it) {
            if (it->first == "ClpRefs")
                continue;
            line += it->first + ": " + it->second->getValueText('.') + "     ";
        }
        lines.push_back(CutToCharacters(line, kMaxLine));
    }
    return lines;
}
