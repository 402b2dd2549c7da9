// Every text of every module's form stands whole in the program's window at its default size:
// the main frame at 1200 x 750 (three quarters of a 1600 x 1000 screen), the form in its
// editor pane as the module tree shows it. A label, box, button or group title narrower or
// lower than its text shows the text cut.
#include "core/module.h"
#include "core/module_editor.h"
#include "platform/runtime_class.h"
#include "ui/main_frame.h"

#include "plugin_forms.h"
#include "support/fake_prompter.h"
#include "support/plugin_suite.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Shown(const QString& text)
{
    return text.simplified().toStdString();
}

// The room the text of a line takes: tabs expanded, blanks at the line's end left out (they
// draw nothing); lines as many as the text has.
QSize InkSize(const QFontMetrics& metrics, const QString& text, int flags)
{
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        width = std::max(width, metrics.size(flags, line).width());
    }
    return {width, metrics.height() * static_cast<int>(lines.size())};
}

std::string Describe(const char* kind, const QString& text, QSize room, QSize ink)
{
    return std::string(kind) + " \"" + Shown(text) + "\": room " + std::to_string(room.width()) + " x " +
           std::to_string(room.height()) + " for " + std::to_string(ink.width()) + " x " + std::to_string(ink.height());
}

bool Fits(QSize ink, QSize room)
{
    return ink.width() <= room.width() && ink.height() <= room.height();
}

// Why the widget shows its text cut; empty when it stands whole.
std::string CutText(QWidget* widget)
{
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(label->width());
            if (needs > label->height())
                return Describe("wrapped label", label->text(), label->size(), {label->width(), needs});
            return {};
        }
        const QSize ink = InkSize(label->fontMetrics(), label->text(), Qt::TextExpandTabs);
        return Fits(ink, room.size()) ? std::string() : Describe("label", label->text(), room.size(), ink);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.rect = button->rect();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(button))
            contents = QStyle::SE_RadioButtonContents;
        const QRect room = style->subElementRect(contents, &option, button);
        const QSize ink = InkSize(button->fontMetrics(), button->text(), Qt::TextShowMnemonic);
        return Fits(ink, room.size()) ? std::string() : Describe("button", button->text(), room.size(), ink);
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        if (box->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QSize ink = InkSize(box->fontMetrics(), box->title(), Qt::TextShowMnemonic);
        const QSize room(box->width() - title.x(), title.height());
        return Fits(ink, room) ? std::string() : Describe("group", box->title(), room, ink);
    }
    return {};
}

class FormLabels : public test_support::PluginSuite<::testing::Test> {};

TEST_F(FormLabels, StandWholeAtTheWindowsDefaultSize)
{
    FakePrompter prompter;
    RecordingHost host;
    const std::vector<Module*> modules = plugin_forms::AddModulesOf(*s_libraries, host);
    CMainFrame frame;
    ASSERT_TRUE(frame.BuildLayout());
    frame.resize(1200, 750);
    frame.show();
    plugin_forms::DeliverEvents(2, 10);

    int forms = 0;
    for (Module* module : modules) {
        const CRuntimeClass* record = module->GetEditorClass();
        if (!record)
            continue;
        SCOPED_TRACE(module->GetName());
        // As the module tree opens a form.
        QWidget* widget = record->CreateObject(nullptr);
        auto* form = dynamic_cast<CModuleEditor*>(widget);
        ASSERT_NE(form, nullptr);
        frame.ReplaceEditorPane(form, CMainFrame::PaneEnd::Now);
        form->SetModule(module);
        form->InitModuleEditor();
        form->UpdateData(false);
        plugin_forms::DeliverEvents(2, 10);
        ++forms;
        ASSERT_GT(form->width(), 600) << "the editor pane at the window's default size";
        const auto expectWhole = [&](const char* when) {
            for (QWidget* child : form->findChildren<QWidget*>()) {
                if (!child->isVisibleTo(form))
                    continue;
                const std::string cut = CutText(child);
                EXPECT_TRUE(cut.empty()) << module->GetName() << when << ": " << cut;
            }
        };
        expectWhole("");
        // The controls the form shows in its other modes.
        for (QWidget* child : form->findChildren<QWidget*>())
            if (child->isHidden() && qobject_cast<QScrollBar*>(child) == nullptr)
                child->show();
        plugin_forms::DeliverEvents(2, 10);
        expectWhole(" (every control shown)");
    }
    EXPECT_GT(forms, 20);
    frame.ReplaceEditorPane(new QWidget, CMainFrame::PaneEnd::Now);
}

} // namespace
