/*
 * Implements the script editor widget and the highlighter that colours it line by line. The
 * highlighter colours each block from the classifier's spans, starting from the state the previous
 * block stored and storing its own end state, so an open comment or string carries into later
 * lines. The editor fills its document in pieces, either at once with a poll callback or in timed
 * slices driven by a zero-interval timer; both are framed by BeginFill and EndFill, which switch
 * undo off and, through m_filling, keep caret and status updates quiet. Typing, erasing, pasting
 * and drops all pass through RefusesLongLine before they change the text. A drop keeps the whole
 * previous text, and CTRL+Z with that text kept swaps it with the current one.
 */
#include "script/syntax_edit.h"

#include "script/compiler_form.h"

#include "platform/colorref_qt.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <chrono>

namespace script {

ScriptHighlighter::ScriptHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
}

ScriptHighlighter::~ScriptHighlighter() = default;

void ScriptHighlighter::highlightBlock(const QString& text)
{
    // Counts every call, so a test can see how many lines one change made the highlighter colour
    // again.
    ++m_coloured;
    // Qt gives -1 for the first block or a block never coloured; that is read as Normal, and any
    // other value is a SyntaxState stored by the last line of this method.
    const int previous = previousBlockState();
    const SyntaxState start = previous < 0 ? SyntaxState::Normal : static_cast<SyntaxState>(previous);
    const SyntaxResult result = SyntaxSpans(text, 0, static_cast<int>(text.size()), start);
    for (const SyntaxSpan& span : result.spans) {
        // Plain spans keep the document's format, whose text colour is kBaseColour from the
        // editor's palette.
        if (span.style == SyntaxStyle::Plain)
            continue;
        QTextCharFormat format;
        format.setForeground(ToQColor(StyleColour(span.style)));
        if (StyleBold(span.style))
            format.setFontWeight(QFont::Bold);
        format.setFontItalic(StyleItalic(span.style));
        setFormat(span.start, span.length, format);
    }
    // When a block's stored state changes, QSyntaxHighlighter colours the next block again, which
    // is how opening or closing a block comment recolours the lines below it.
    setCurrentBlockState(static_cast<int>(result.end));
}

} // namespace script

using namespace script;

CSyntaxEdit::CSyntaxEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_highlighter(new ScriptHighlighter(document()))
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ToQColor(kBaseColour));
    setPalette(colours);
    // Keeps TAB as a character in the text instead of moving the focus.
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A single-shot, zero-interval timer runs FillSome on the next pass of events; FillSome
    // restarts it while text remains.
    m_laterTimer.setSingleShot(true);
    m_laterTimer.setInterval(0);
    connect(&m_laterTimer, &QTimer::timeout, this, &CSyntaxEdit::FillSome);
    // Set by every change, fills included; EndFill and MarkTaken clear it.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_changed = true; });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // During a fill, each appended piece moves the cursor; skipping here avoids a status
        // update per piece.
        if (m_filling)
            return;
        UpdateCaret();
        ShowStatus();
    });
}

CSyntaxEdit::~CSyntaxEdit() = default;

void CSyntaxEdit::Reset()
{
    // An empty undo text makes CTRL+Z fall through to the document's own undo in keyPressEvent.
    m_undoText.clear();
}

namespace {

// The document's UTF-16 text (2 bytes per byte at most), and the colours of a line: a coloured
// span takes two bytes of text at least and about 28 bytes of format (measured).
constexpr double kHeldPerByte = 2.0 + 16.0;
// A block of the document with its line's state (measured: about 550 to 730 bytes).
constexpr double kHeldPerLine = 768.0;

// A fill adds this many lines (or bytes, for long lines) at a time.
constexpr std::size_t kFillLines = 256;
constexpr std::size_t kFillBytes = std::size_t(16) << 10;

} // namespace

double CSyntaxEdit::HeldBytes(std::string_view piece)
{
    // Example: "ab\ncd\n" has 6 bytes and 2 lines, so it counts 18 * 6 + 768 * 2 = 1644 bytes.
    const auto lines = std::count(piece.begin(), piece.end(), '\n');
    return kHeldPerByte * static_cast<double>(piece.size()) + kHeldPerLine * static_cast<double>(lines);
}

namespace {

// Where the piece of text that starts at done ends: after up to kFillLines lines, and past
// kFillBytes bytes only at the line's end; a piece ends after a line feed (or with the text), so
// it splits no character.
std::size_t PieceEnd(std::string_view text, std::size_t done)
{
    // Example: 300 short lines give a piece of 256 lines; one 40 KB line gives a single piece
    // ending after its line feed; a last line without a feed ends at the text's end.
    std::size_t cut = done;
    for (std::size_t lines = 0; cut < text.size() && lines < kFillLines; ++lines) {
        const std::size_t feed = text.find('\n', cut);
        cut = feed == std::string_view::npos ? text.size() : feed + 1;
        if (cut - done >= kFillBytes)
            break;
    }
    return cut;
}

// Work of one later fill between two passes of events.
constexpr std::chrono::milliseconds kFillSlice{20};

} // namespace

void CSyntaxEdit::BeginFill()
{
    // A running later fill is stopped first (its finished callback is not called), before the
    // document is cleared under it.
    StopFillLater();
    QTextDocument* doc = document();
    // Remembered so that EndFill restores the setting the document had, not simply true.
    m_undoBeforeFill = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // Set before clear() so the cursor moves caused by clearing and appending skip the status
    // updates.
    m_filling = true;
    doc->clear();
}

void CSyntaxEdit::AppendPiece(std::string_view piece)
{
    // A separate cursor at the end keeps pieces in order; each insert makes the highlighter colour
    // the new lines as they arrive.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
}

void CSyntaxEdit::EndFill()
{
    m_filling = false;
    document()->setUndoRedoEnabled(m_undoBeforeFill);
    // m_filling is already false here, so a cursor move this causes updates the caret and the
    // status line.
    setTextCursor(QTextCursor(document()));
    // The filled text counts as set by the form, so ChangedSinceTaken starts false.
    m_changed = false;
}

bool CSyntaxEdit::Fill(std::string_view text, const std::function<bool(double share)>& poll)
{
    // poll lets events through, and one of them may destroy the editor; the guarded pointer shows
    // whether it still exists.
    const QPointer<CSyntaxEdit> self(this);
    // The whole text is replaced: no undo step, and no status per piece.
    BeginFill();
    // EndFill runs on every way out, including when poll stops the fill early, but not when the
    // editor was destroyed.
    const auto restore = qScopeGuard([&] {
        if (self)
            EndFill();
    });
    // An empty text skips the loop and returns true with an emptied document.
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t cut = PieceEnd(text, done);
        AppendPiece(text.substr(done, cut - done));
        done = cut;
        // Example: with a 1000-byte text and a first piece of 400 bytes, poll receives 0.4.
        if (!poll(static_cast<double>(done) / static_cast<double>(text.size())) || !self)
            return false;
    }
    return true;
}

void CSyntaxEdit::FillLater(std::string text, std::function<void()> finished)
{
    BeginFill();
    // The text is moved into the fill, so it lives across passes of events; done starts at zero.
    m_later = std::make_unique<LaterFill>(LaterFill{std::move(text), 0, std::move(finished)});
    m_laterTimer.start();
}

void CSyntaxEdit::StopFillLater()
{
    // Without a later fill nothing happens, so calling this before every fill is harmless.
    if (!m_later)
        return;
    m_laterTimer.stop();
    // The finished callback is dropped without being called.
    m_later.reset();
    EndFill();
}

void CSyntaxEdit::FillSome()
{
    // The timer may still fire after the fill was stopped.
    if (!m_later)
        return;
    const auto until = std::chrono::steady_clock::now() + kFillSlice;
    const std::string_view text = m_later->text;
    // Time is checked before each piece, so a slice can run past kFillSlice by up to one piece.
    while (m_later->done < text.size() && std::chrono::steady_clock::now() < until) {
        const std::size_t cut = PieceEnd(text, m_later->done);
        AppendPiece(text.substr(m_later->done, cut - m_later->done));
        m_later->done = cut;
    }
    // Text remains: the timer runs another slice after the waiting events.
    if (m_later->done < text.size()) {
        m_laterTimer.start();
        return;
    }
    // The fill is taken out before EndFill and finished, so finished sees no fill running and may
    // start a new one without it being overwritten.
    const std::unique_ptr<LaterFill> ended = std::move(m_later);
    EndFill();
    if (ended->finished)
        ended->finished();
}

void CSyntaxEdit::Recolour()
{
    // A fill ends with EndFill, which updates the caret itself.
    if (m_filling)
        return;
    // A changed text forgets the last refused line, so a later refusal on the same line is logged
    // again.
    m_refusedLine = 0;
    UpdateCaret();
    ShowStatus();
}

bool CSyntaxEdit::RefusesLongLine(const QTextCursor& at, const QString& text)
{
    // The line the change begins in keeps what stands before the selection, the one it ends in
    // what stands after it; lines of text between stand alone.
    const QTextBlock first = document()->findBlock(at.selectionStart());
    const QTextBlock last = document()->findBlock(at.selectionEnd());
    // Example: for a line "abcdef" at position 0 with selection 2..4, before is 2 and after is 0 +
    // 7 - 1 - 4 = 2; the block's length counts its separator, hence the -1.
    const qsizetype before = at.selectionStart() - first.position();
    const qsizetype after = last.position() + last.length() - 1 - at.selectionEnd();
    qsizetype longest = 0;
    qsizetype line = before;
    for (const QChar c : text) {
        // Qt's selected and pasted texts may end lines with any of these; each one closes the
        // current line.
        if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            longest = std::max(longest, line);
            line = 0;
        } else {
            ++line;
        }
    }
    // The last line of the new text joins what stands after the selection. Lengths are UTF-16
    // units, as LongLineFinder counts them.
    longest = std::max(longest, line + after);
    if (static_cast<std::size_t>(longest) <= kLongestLine)
        return false;
    const int number = first.blockNumber() + 1;
    // Only a refusal on a different line is logged, so holding a key on one long line logs it
    // once.
    if (number != m_refusedLine && m_owner)
        m_owner->LogError(QStringLiteral("Fehler: Zeile %1 des Skripts hätte mehr als %2 Zeichen - nicht eingefügt.")
                              .arg(number)
                              .arg(kLongestLine));
    m_refusedLine = number;
    return true;
}

void CSyntaxEdit::insertFromMimeData(const QMimeData* source)
{
    // Sources without text go on to Qt unchecked.
    if (source && source->hasText() && RefusesLongLine(textCursor(), source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void CSyntaxEdit::UpdateCaret()
{
    QTextCursor caret = textCursor();
    // The caret is shown at the selection's start; the line is 1-based, the column 0-based within
    // the line.
    caret.setPosition(caret.selectionStart());
    m_caretLine = caret.blockNumber() + 1;
    m_caretColumn = caret.positionInBlock();
}

void CSyntaxEdit::ShowStatus()
{
    if (m_owner)
        m_owner->ShowStatus();
}

bool CSyntaxEdit::CanDropParams() const { return isEnabled(); }
bool CSyntaxEdit::CanDropFunctions() const { return isEnabled(); }
bool CSyntaxEdit::CanDropModules() const { return isEnabled(); }

bool CSyntaxEdit::CanDrop(std::string text)
{
    return isEnabled() && text.find_first_of(";*") == std::string::npos;
}

void CSyntaxEdit::OnDropParam(const std::string& text)
{
    InsertDrop(ParameterDropText(QString::fromStdString(text)));
}

void CSyntaxEdit::OnDropFunction(const std::string& text)
{
    InsertDrop(FunctionDropText(QString::fromStdString(text)));
}

void CSyntaxEdit::OnDropModule(const std::string& path)
{
    InsertDrop(ModuleDropText(QString::fromStdString(path)));
}

void CSyntaxEdit::OnDrop(std::string text)
{
    DropSpectrum(text, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

void CSyntaxEdit::DropSpectrum(const std::string& text, bool ctrl)
{
    if (!CanDrop(text))
        return;
    QString insert = SpectrumDropText(QString::fromStdString(text), ctrl);
    if (insert.isEmpty())
        return;
    std::optional<ArgumentRange> range;
    if (ctrl) {
        // With CTRL the quoted name replaces the argument around the caret; after a comma a space
        // is put in front.
        range = ArgumentSpan(toPlainText(), textCursor().selectionStart());
        if (range && range->blank)
            insert.prepend(QLatin1Char(' '));
    }
    InsertDrop(insert, range);
}

void CSyntaxEdit::InsertDrop(const QString& text, std::optional<ArgumentRange> range)
{
    // An empty text, as the drop builders return for malformed input, or a disabled editor inserts
    // nothing.
    if (text.isEmpty() || !isEnabled())
        return;
    QTextCursor caret = textCursor();
    if (range) {
        // Selecting the argument's range makes the insert replace it.
        caret.setPosition(range->start);
        caret.setPosition(range->end, QTextCursor::KeepAnchor);
    }
    // Checked before the undo text is taken, so a refused drop leaves the undo text as it was.
    if (RefusesLongLine(caret, text))
        return;
    m_undoText = toPlainText();
    caret.insertText(text);
    setTextCursor(caret);
    Recolour();
}

void CSyntaxEdit::ExchangeWithUndo()
{
    m_exchanging = true;
    const QString before = toPlainText();
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Replacing the whole selection keeps the swap as a step of the document's own undo.
    all.insertText(m_undoText);
    QTextCursor start(document());
    setTextCursor(start);
    // The texts change places, so a second CTRL+Z brings the drop back.
    m_undoText = before;
    Recolour();
    m_exchanging = false;
}

void CSyntaxEdit::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Only after a drop, while the undo text is kept; otherwise the document's own undo runs.
    if (event == QKeySequence::Undo && !m_undoText.isEmpty()) {
        ExchangeWithUndo();
        event->accept();
        return;
    }
    if (ctrl && event->key() == Qt::Key_D) {
        cut();
        event->accept();
        return;
    }
    // A key that would make a line longer than the editor takes does nothing: a character (or
    // the tab) typed into it, or Delete and Backspace joining two lines.
    const bool tab = event->key() == Qt::Key_Tab && !ctrl;
    const bool erase = !ctrl && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace);
    QTextCursor change = textCursor();
    QString typed = tab ? QStringLiteral("\t") : event->text();
    // Erasing adds no text; with no selection the cursor takes one character towards the key's
    // direction, so at a line's start or end the check sees the two lines that would join.
    if (erase) {
        typed.clear();
        if (!change.hasSelection())
            change.movePosition(event->key() == Qt::Key_Delete ? QTextCursor::NextCharacter
                                                               : QTextCursor::PreviousCharacter,
                                QTextCursor::KeepAnchor);
    }
    // Enter and other keys whose text is not printable are not checked; they cannot lengthen a
    // line.
    const bool types = tab || (!ctrl && !typed.isEmpty() && typed.at(0).isPrint());
    if ((types || erase) && RefusesLongLine(change, typed)) {
        event->accept();
        return;
    }
    if (tab) {
        // The tab is put in here, after the check, instead of by Qt's handling.
        insertPlainText(typed);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CSyntaxEdit::keyReleaseEvent(QKeyEvent* event)
{
    // Copy and paste happened on the press already; the release only shows the caret.
    UpdateCaret();
    ShowStatus();
    QPlainTextEdit::keyReleaseEvent(event);
}

void CSyntaxEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool shift = mods.testFlag(Qt::ShiftModifier);
        const bool ctrl = mods.testFlag(Qt::ControlModifier);
        if (shift || ctrl) {
            QTextCursor caret = textCursor();
            // A selection of at most one character gives way to the click position; a longer one
            // is kept so copy and cut act on it.
            if (caret.selectionEnd() - caret.selectionStart() <= 1)
                setTextCursor(cursorForPosition(event->position().toPoint()));
            // SHIFT+CTRL cuts, SHIFT copies, CTRL pastes; pasting goes through insertFromMimeData,
            // so the long-line check applies.
            if (shift && ctrl)
                cut();
            else if (shift)
                copy();
            else
                paste();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::mouseReleaseEvent(event);
    // After Qt has moved the caret or selection for the click.
    if (event->button() == Qt::LeftButton) {
        UpdateCaret();
        ShowStatus();
    }
}

void CSyntaxEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // With SHIFT or CTRL the right button copies, pastes or cuts instead.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // Accepting it without a menu leaves the right button to mouseReleaseEvent.
        event->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(event);
}
