/*
 * Turns the digitiser form's texts into axes and a picture border, and finds the first entry the
 * form must refuse. Every field is read before any check runs, so each check sees the parsed
 * values. The checks run in a fixed order, and only the message of the first failing check is
 * stored; when all pass, no message is set.
 */
#include "digitiser_checks.h"

#include "core/number_text.h"
#include "core/plain_text.h"

#include <cmath>

namespace {

// A number the form accepts: isNumber's characters, read as one number to the end of the text,
// and a finite value. "380.5.1" and "5-" hold only isNumber's characters, yet are no number:
// they are refused, not read as their start.
bool ReadNumber(const std::string& text, double& value)
{
    // Blanks and line ends around the number are trimmed first; otherwise `end` could stop short
    // of the text's end and a well-formed number would be refused.
    const std::string t = trim(text, " \t\r\n");
    const char* end = nullptr;
    // `value` is written even when the text is refused. The checks below still compare such
    // values, but an earlier parse check fails first and wins.
    value = number_text::ToDouble(t.c_str(), &end);
    return isNumber(t) && end == t.c_str() + t.size() && std::isfinite(value);
}

} // namespace

DigitiserInput CheckDigitiserForm(const DigitiserForm& form)
{
    DigitiserInput in;
    DigitiserAxes& a = in.axes;
    a.xLog = form.xLog;
    a.yLog = form.yLog;
    const bool xStartOk = ReadNumber(form.xStart, a.xStart);
    const bool yStartOk = ReadNumber(form.yStart, a.yStart);
    const bool xEndOk = ReadNumber(form.xEnd, a.xEnd);
    const bool yEndOk = ReadNumber(form.yEnd, a.yEnd);
    const bool borderOk = ReadNumber(form.picOff, in.border);
    // The decimals follow the value read for yStart, even when that read failed.
    a.valueDecimals = Nachkommastellen(a.yStart);

    struct Check {
        bool passed;
        const char* message;
    };
    // The order sets which message is shown: each parse check comes before the range checks on its
    // value. The log checks cast to float, so a double such as 1e-50 turns into 0 and is refused
    // as not > 0.
    const Check checks[] = {
        {xStartOk, "Bitte für Startwellenlänge in nm eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {!a.xLog || static_cast<float>(a.xStart) > 0, "Bitte für Startwellenlänge in nm eine Zahl > 0 eingeben!"},
        {yStartOk,
         "Bitte für untere Wertebereichsgrenze eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {!a.yLog || static_cast<float>(a.yStart) > 0, "Bitte für untere Wertebereichsgrenze eine Zahl > 0 eingeben!"},
        {xEndOk, "Bitte für Endwellenlänge eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {yEndOk, "Bitte für obere Wertebereichsgrenze eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {borderOk, "Bitte für Bildrand eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {in.border >= 0, "Bitte eine positive Zahl zur Festlegung des Bildrandes eingeben!"},
        {a.xLog || a.xStart != 0, "Bitte für Startwellenlänge in nm eine korrekte Gleitkommazahl eingeben!"},
        {a.xLog || a.xEnd != 0, "Bitte für Endwellenlänge in nm eine korrekte Gleitkommazahl eingeben!"},
        {a.yLog || a.yEnd != 0, "Bitte für Maximaler Diagrammwert eine korrekte Gleitkommazahl eingeben!"},
        {a.xStart <= a.xEnd, "Die Eingaben für Startwellenlänge und Endwellenlänge sind vertauscht!"},
        {a.yEnd >= a.yStart, "Die Eingaben für Minimaler Diagrammwert und Maximaler Diagrammwert sind vertauscht!"},
        {!trim(form.file, " \t\r\n").empty(), "Bitte Bild auswählen"},
    };
    // Stops at the first failure, so a form with several faults reports only the earliest one in
    // the list.
    for (const Check& check : checks) {
        if (!check.passed) {
            in.message = check.message;
            break;
        }
    }
    return in;
}
