#pragma once
// The script editor: colours the script while it is typed, keeps TAB as a character, shows
// the caret position through its form, exchanges the whole text with the text kept before the
// last drop (CTRL+Z), and turns spectra, modules, parameters and functions dropped from the
// trees into pieces of script.
#include "core/module_drop_target.h"
#include "script/syntax_rules.h"

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CCompilerForm;

namespace script {

// Colours each line (block) by the classifier; the block state carries an open block
// comment or string into the next line, so later lines follow a change.
class ScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit ScriptHighlighter(QTextDocument* document);
    ~ScriptHighlighter() override;
    // Lines coloured so far (tests count what a change re-colours).
    int ColouredBlocks() const { return m_coloured; }

protected:
    void highlightBlock(const QString& text) override;

private:
    int m_coloured = 0;
};

} // namespace script

class CSyntaxEdit : public QPlainTextEdit, public ModuleDropTarget {
    Q_OBJECT
public:
    explicit CSyntaxEdit(QWidget* parent = nullptr);
    ~CSyntaxEdit() override;

    // The form whose status line shows the caret (may be null).
    void SetOwner(CCompilerForm* owner) { m_owner = owner; }
    // Forgets the undo text, so that CTRL+Z is an ordinary undo until the next drop.
    void Reset();
    // Shows the caret in the status line; the colours follow every change by themselves, line
    // by line, so nothing of the whole text is copied per change.
    void Recolour();

    // What the editor holds at most for a text of UTF-8 pieces given in order, in bytes: per
    // byte the document's UTF-16 text and the colours, per line a block of the document (lines
    // longer than kLongestLine are refused before they reach the editor).
    static double HeldBytes(std::string_view piece);
    // Replaces the text by text (UTF-8), some lines at a time, calling poll with the share of
    // text done after each (it lets events through); each line is coloured as it comes. False
    // once poll answers false (the text stands as far as it came) or the editor was destroyed
    // meanwhile (nothing is touched then). The caret ends at the start; the text is not taken
    // (Recolour) and there is no undo step for it.
    bool Fill(std::string_view text, const std::function<bool(double share)>& poll);

    // Replaces the text by text as Fill does, a few pieces between passes of events, and calls
    // finished once the whole text stands. Fill, another FillLater, StopFillLater and the
    // editor's end stop it (finished is not called then).
    void FillLater(std::string text, std::function<void()> finished);
    void StopFillLater();
    // Whether the text changed since the form last took it or set it (MarkTaken, a fill's end):
    // reading a text of megabytes back costs about as long as setting it.
    bool ChangedSinceTaken() const { return m_changed; }
    void MarkTaken() { m_changed = false; }
    // The text a later fill is putting in; null when none runs.
    const std::string* FillingLater() const { return m_later ? &m_later->text : nullptr; }

    QString GetCaretText() const { return script::CaretText(m_caretLine, m_caretColumn); }
    int GetCaretLine() const { return m_caretLine; }
    int GetCaretColumn() const { return m_caretColumn; }
    const QString& GetUndoText() const { return m_undoText; }
    script::ScriptHighlighter* Highlighter() const { return m_highlighter; }

    bool CanDropParams() const override;
    bool CanDropFunctions() const override;
    bool CanDropModules() const override;
    void OnDropParam(const std::string& text) override;
    void OnDropFunction(const std::string& text) override;
    void OnDropModule(const std::string& path) override;
    // Refuses a text with ";" or "*" (several spectra, a whole group).
    bool CanDrop(std::string text) override;
    // A spectrum from the spectrum tree; CTRL held inserts only its quoted name.
    void OnDrop(std::string text) override;
    void DropSpectrum(const std::string& text, bool ctrl);

protected:
    // Pastes and text dropped from elsewhere; refused when a line would pass kLongestLine.
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateCaret();
    void ShowStatus();
    // True, with a line in the log (once per line and refused kind of change), when putting
    // text over the selection of at would make a line longer than kLongestLine.
    bool RefusesLongLine(const QTextCursor& at, const QString& text);
    // Keeps the whole text as the undo text and puts text at the caret (or over range) as one
    // undoable step; the caret ends after it.
    void InsertDrop(const QString& text, std::optional<script::ArgumentRange> range = std::nullopt);
    // CTRL+Z with an undo text: the whole text and the undo text change places.
    void ExchangeWithUndo();
    // A fill: the text emptied without an undo step, pieces appended, the caret at the start.
    void BeginFill();
    void AppendPiece(std::string_view piece);
    void EndFill();
    // The pieces of a later fill for one slice of time.
    void FillSome();

    struct LaterFill {
        std::string text;
        std::size_t done;
        std::function<void()> finished;
    };

    CCompilerForm* m_owner = nullptr;
    QString m_undoText;
    int m_refusedLine = 0; // the line of the last refused change, until the text changes
    int m_caretLine = 1;
    int m_caretColumn = 0;
    bool m_exchanging = false;
    bool m_filling = false;
    bool m_changed = false;
    bool m_undoBeforeFill = true;
    std::unique_ptr<LaterFill> m_later;
    QTimer m_laterTimer;
    script::ScriptHighlighter* m_highlighter;
};
