/*
 * Routes every message box and modal dialog through one Prompter. GetPrompter always returns the
 * watched prompter, which wraps each call in a QuestionUp and forwards it to the installed
 * prompter, or to the QMessageBox one when none is installed. SetPrompter swaps the installed
 * pointer atomically. The watch list is a plain vector that is read and changed without locking,
 * so it is used only from the application's thread.
 */
#include "platform/prompter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>
#include <utility>

namespace platform {

namespace {

class MessageBoxPrompter final : public Prompter {
public:
    PromptAnswer Prompt(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon,
                        PromptButtons buttons) override
    {
        // The icon and buttons are mapped through ToIcon and ToButtons.
        QMessageBox box(ToIcon(icon), caption, text, ToButtons(buttons), parent);
        // Texts carry names as the user typed them: "<b>" is a name's part, not markup.
        box.setTextFormat(Qt::PlainText);
        // The program's texts are German whatever translations Qt has installed.
        const std::pair<QMessageBox::StandardButton, const char*> labels[] = {
            {QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Abbrechen"}, {QMessageBox::Yes, "Ja"}, {QMessageBox::No, "Nein"}};
        // button() returns null for a standard button the box lacks, so only the buttons shown are
        // relabelled.
        for (const auto& [which, label] : labels)
            if (QAbstractButton* button = box.button(which))
                button->setText(QString::fromUtf8(label));
        // exec returns the standard button chosen. Anything other than Cancel, Yes or No,
        // including Ok, maps to PromptAnswer::Ok.
        switch (box.exec()) {
        case QMessageBox::Cancel: return PromptAnswer::Cancel;
        case QMessageBox::Yes: return PromptAnswer::Yes;
        case QMessageBox::No: return PromptAnswer::No;
        default: return PromptAnswer::Ok;
        }
    }

private:
    static QMessageBox::Icon ToIcon(PromptIcon icon)
    {
        switch (icon) {
        case PromptIcon::Warning: return QMessageBox::Warning;
        case PromptIcon::Error: return QMessageBox::Critical;
        case PromptIcon::Question: return QMessageBox::Question;
        default: return QMessageBox::Information;
        }
    }
    static QMessageBox::StandardButtons ToButtons(PromptButtons buttons)
    {
        switch (buttons) {
        case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        default: return QMessageBox::Ok;
        }
    }
};

MessageBoxPrompter g_messageBoxPrompter;
std::atomic<Prompter*> g_installed{nullptr};
std::vector<QuestionWatch*> g_watches;

// The pointer is loaded once, so a concurrent SetPrompter yields either the old or the new
// prompter, never a mix.
Prompter& Installed()
{
    Prompter* p = g_installed.load();
    return p ? *p : g_messageBoxPrompter;
}

// The watches hear a question for as long as it stands, on every way out of it.
// The watches belong to the window's thread; a question asked elsewhere tells them nothing.
class QuestionUp {
public:
    // m_heard is fixed at construction, so the destructor reports Gone to the watches only when
    // Shown was reported.
    QuestionUp() : m_heard(OnWindowThread())
    {
        // Indexing re-reads the size on each step, so it stays well defined if a callback adds or
        // removes a watch, where iterators would be invalidated.
        for (std::size_t i = 0; m_heard && i < g_watches.size(); ++i)
            g_watches[i]->OnQuestionShown();
    }
    ~QuestionUp()
    {
        for (std::size_t i = 0; m_heard && i < g_watches.size(); ++i)
            g_watches[i]->OnQuestionGone();
    }
    QuestionUp(const QuestionUp&) = delete;
    QuestionUp& operator=(const QuestionUp&) = delete;

private:
    static bool OnWindowThread()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        // Returns false when there is no application object or when called from another thread.
        return app && QThread::currentThread() == app->thread();
    }
    const bool m_heard;
};

// Every question goes through here to the installed prompter.
class WatchedPrompter final : public Prompter {
public:
    PromptAnswer Prompt(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon,
                        PromptButtons buttons) override
    {
        // The guard lives until Prompt returns or throws, so every Shown is paired with a Gone.
        const QuestionUp up;
        return Installed().Prompt(parent, caption, text, icon, buttons);
    }
    int RunModal(QDialog& dialog) override
    {
        const QuestionUp up;
        return Installed().RunModal(dialog);
    }
};

WatchedPrompter g_watchedPrompter;

} // namespace

Prompter::~Prompter() = default;

int Prompter::RunModal(QDialog& dialog)
{
    return dialog.exec();
}

Prompter& GetPrompter()
{
    return g_watchedPrompter;
}

Prompter* SetPrompter(Prompter* prompter)
{
    // The watched prompter forwards to the installed one: it stands for the default.
    if (prompter == &g_watchedPrompter)
        prompter = nullptr;
    Prompter* previous = g_installed.exchange(prompter);
    // When none was installed, the QMessageBox prompter is returned as the one replaced.
    return previous ? previous : &g_messageBoxPrompter;
}

void AddQuestionWatch(QuestionWatch* watch)
{
    // Null and duplicate watches are ignored, so each watch hears each question once.
    if (watch && std::find(g_watches.begin(), g_watches.end(), watch) == g_watches.end())
        g_watches.push_back(watch);
}

void RemoveQuestionWatch(QuestionWatch* watch)
{
    // Removes every occurrence; a watch that was never added is a no-op.
    g_watches.erase(std::remove(g_watches.begin(), g_watches.end(), watch), g_watches.end());
}

void ShowMessage(QWidget* parent, const QString& caption, const QString& text, PromptIcon icon)
{
    // The answer is dropped, since only OK can be chosen.
    GetPrompter().Prompt(parent, caption, text, icon, PromptButtons::Ok);
}

} // namespace platform
