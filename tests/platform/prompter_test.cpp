// The message box the program shows when no fake is installed, and the watches that hear
// every question come and go.
#include "platform/prompter.h"

#include "support/fake_prompter.h"
#include "support/shown_text.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QDialog>
#include <QTimer>

#include <string>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Names in messages read as the user typed them, whatever they look like.
TEST(MessageBoxPrompter, ShowsNamesAsTyped)
{
    const char* const texts[] = {
        "Spektrum 'Filter <b>rot</b>' wirklich löschen?",
        "Die Datei '<i>lampe</i>.pxml' kann nicht geöffnet werden.",
        "Der Eintrag 'a<br>b' existiert bereits.",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        QString shown;
        QString caption;
        // The box runs its own event loop: read it there, then close it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                shown = ShownText(*label);
            box->done(QMessageBox::Ok);
        });
        platform::ShowMessage(nullptr, QStringLiteral("Fehler"), QString::fromUtf8(text), platform::PromptIcon::Error);
        EXPECT_EQ(caption, QStringLiteral("Fehler"));
        EXPECT_EQ(shown, QString::fromUtf8(text));
    }
}

// Writes what it hears, and what it hears while the installed prompter answers.
class Listener : public platform::QuestionWatch {
public:
    explicit Listener(std::vector<std::string>& heard, const char* name) : m_heard(heard), m_name(name) {}
    void OnQuestionShown() override { m_heard.push_back(m_name + " shown"); }
    void OnQuestionGone() override { m_heard.push_back(m_name + " gone"); }

private:
    std::vector<std::string>& m_heard;
    std::string m_name;
};

// Each question through the prompter, a message box or a dialog, a nested one too, is heard
// by every watch before the installed prompter answers it and after; a watch that left hears
// nothing, and a question asked on another thread than the window's tells no watch.
TEST(QuestionWatch, HearsEveryQuestionOnTheWindowsThread)
{
    std::vector<std::string> heard;
    Listener first(heard, "A");
    Listener second(heard, "B");
    platform::AddQuestionWatch(&first);
    platform::AddQuestionWatch(&second);
    FakePrompter prompter;
    QDialog dialog;
    prompter.onModal = [&](QDialog&) {
        heard.push_back("dialog answered");
        platform::ShowMessage(nullptr, QStringLiteral("Fehler"), QStringLiteral("innen"));
        return 0;
    };
    const struct {
        const char* name;
        std::function<void()> ask;
        std::vector<std::string> expected;
    } cases[] = {
        {"message",
         [] { platform::ShowMessage(nullptr, QStringLiteral("Fehler"), QStringLiteral("Text")); },
         {"A shown", "B shown", "A gone", "B gone"}},
        {"dialog with a message inside",
         [&] { platform::GetPrompter().RunModal(dialog); },
         {"A shown", "B shown", "dialog answered", "A shown", "B shown", "A gone", "B gone", "A gone", "B gone"}},
        {"second watch gone",
         [&] {
             platform::RemoveQuestionWatch(&second);
             platform::GetPrompter().Prompt(nullptr, QString(), QStringLiteral("Frage"),
                                            platform::PromptIcon::Question, platform::PromptButtons::YesNo);
         },
         {"A shown", "A gone"}},
        {"asked on a worker",
         [] {
             std::thread worker([] { platform::ShowMessage(nullptr, QStringLiteral("Fehler"), QStringLiteral("Text")); });
             worker.join();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.ask();
        EXPECT_EQ(heard, c.expected);
    }
    platform::RemoveQuestionWatch(&first);
    heard.clear();
    platform::ShowMessage(nullptr, QStringLiteral("Fehler"), QStringLiteral("Text"));
    EXPECT_TRUE(heard.empty());
}

} // namespace
