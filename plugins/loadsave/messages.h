#pragma once
// The log texts of the load and save modules, byte for byte as users know them, and their
// colours. They are passed to the log as "%s" arguments.
#include "core/log_colours.h"
#include "core/number_text.h"

#include <string>

namespace loadsave::msg {

inline constexpr char kSeparatorRefused[] = "Fehler: Laden fehlgeschlagen! Dieses Trennzeichen ist nicht erlaubt!";
inline constexpr char kOutOfMemory[] = "Fehler: Laden fehlgeschlagen! Nicht genug Speicher für diese Datei.";
inline constexpr char kFileMaybeOpen[] = "Fehler: Laden fehlgeschlagen! Die Datei ist möglicherweise noch geöffnet.";
// The spectra loader says "offenbar"; the clipboard loader does not.
inline constexpr char kSeparatorNotUsedSpectra[] =
    "Fehler: Laden fehlgeschlagen! Das gewählte Trennzeichen wird offenbar nicht verwendet!";
inline constexpr char kSeparatorNotUsedClipboard[] =
    "Fehler: Laden fehlgeschlagen! Das gewählte Trennzeichen wird nicht verwendet!";
inline constexpr char kDataLineUnreadable[] =
    "Fehler: Laden fehlgeschlagen! Datenzeile nicht lesbar (Abweichende Formatierung, unterschiedliche "
    "Trennzeichen oder Datenzeile länger als 120000 Zeichen?).";
inline constexpr char kValueUnreadable[] =
    "Fehler: Laden fehlgeschlagen! Zeile %d: Der Wert '%s' ist keine Zahl (Dezimalzeichen und Trennzeichen "
    "prüfen).";
// A value beyond the doubles (or infinite): named as such, not as no number.
inline constexpr char kValueOutOfRange[] =
    "Fehler: Laden fehlgeschlagen! Zeile %d: Der Wert '%s' liegt außerhalb des Zahlenbereichs.";
// The start of every loader's error line, for a file that cannot be read where the loader has
// no line of its own.
inline constexpr char kLoadFailed[] = "Fehler: Laden fehlgeschlagen!";
inline constexpr char kMissingValues[] =
    "Hinweis: Einige Datenzeilen enthalten weniger Werte als Spektren; für die fehlenden Werte wurden keine "
    "Punkte angelegt.";

// A loader's line for a file that cannot be opened or read, with the reason behind it.
inline std::string WithReason(const char* text, const std::string& reason)
{
    return std::string(text) + " " + reason;
}

inline std::string FileNotLoaded(const std::string& path)
{
    return "Fehler: Datei '" + path + "' konnte nicht geladen werden!";
}
inline std::string FileLoaded(const std::string& path)
{
    return "Datei '" + path + "' wurde erfolgreich geladen.";
}

inline constexpr char kCannotOpen[] = "Fehler: Die gewählte Datei konnte nicht geöffnet werden !";
inline constexpr char kDifferentGrids[] =
    "Fehler: In diesem Format können nur Spektren mit einheitlich verteilten Stützstellen gespeichert werden!";
inline std::string FileSaved(const std::string& path)
{
    return "Datei '" + path + "' wurde erfolgreich gespeichert!";
}
inline constexpr char kSaveHint[] = "Hinweis: Überprüfen Sie, die zu speichernden Daten auf Eignung für das "
                                    "gewählte Datenformat und ob die Datei gespeichert wurde!";

} // namespace loadsave::msg
