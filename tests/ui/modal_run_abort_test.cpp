// A load started inside a modal dialog (its "Durchsuchen"), with the real frame
// and document: the dialog keeps clicks and keys from the frame, so "Abbrechen"
// must reach the load there.
#include "app/velmont_doc.h"
#include "core/load_stream.h"
#include "core/run_bracket.h"
#include "platform/prompter.h"
#include "ui/command_ids.h"
#include "ui/log_window_view.h"
#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ModalRunTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(frame.BuildLayout());
    frame.resize(1200, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    doc.SetMainFrame(&frame);
    frame.InitialUpdateAllViews(&doc);
  }
  void TearDown() override { doc.SetMainFrame(nullptr); }

  // The "Abbrechen" the frame offers in dialog (null: none).
  QToolButton *OfferedAbort(QDialog &dialog) {
    for (QToolButton *button : dialog.findChildren<QToolButton *>())
      if (button->defaultAction() == frame.Action(cmd::Abort))
        return button;
    return nullptr;
  }

  CVelmontDoc doc;
  CMainFrame frame;
};

// A click as the window system delivers it: a window that a modal dialog blocks
// never gets it.
void Click(QWidget *widget) {
  QWidget *window = widget->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    widget->mapTo(window, widget->rect().center()));
}

TEST_F(ModalRunTest, AbbrechenReachesALoadStartedInsideAModalDialog) {
  const std::string path = "/tmp/modal_run_abort_test.txt";
  const std::string text(8 * calc::LoadStream::kBlockBytes, 'x');
  struct Row {
    const char *name;
    std::function<void(QDialog &)> press;
  };
  const Row rows[] = {
      {"the button in the dialog",
       [this](QDialog &dialog) {
         QToolButton *abort = OfferedAbort(dialog);
         ASSERT_NE(abort, nullptr);
         EXPECT_TRUE(abort->isVisible());
         EXPECT_TRUE(abort->isEnabled());
         Click(abort);
       }},
      {"Ctrl+I in the dialog",
       [](QDialog &dialog) {
         QTest::keyClick(dialog.windowHandle(), Qt::Key_I, Qt::ControlModifier);
       }},
  };
  // A form's dialog is the editor pane's child: the form is shown disabled
  // during a run, and that must not disable the dialog, however it was opened.
  struct Opening {
    const char *name;
    QWidget *parent;
    bool throughPrompter;
  };
  const Opening openings[] = {
      {"a dialog of the frame", &frame, false},
      {"a form's dialog through the prompter", frame.GetEditorPane(), true},
      {"a form's dialog opened directly", frame.GetEditorPane(), false},
  };
  for (const Opening &opening : openings)
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(opening.name) + ", " + row.name);
      ASSERT_NE(opening.parent, nullptr);
      QDialog dialog(opening.parent);
      auto *browse = new QPushButton(QStringLiteral("Durchsuchen"), &dialog);
      (new QVBoxLayout(&dialog))->addWidget(browse);
      dialog.resize(400, 300);
      int browses = 0;
      bool aborted = false;
      int asks = 0;
      QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        ++browses;
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        const RunBracket run(&doc);
        calc::LoadStream load(&doc, path, "Spektren");
        load.OpenText(text);
        // The load goes on until the user aborts it (or far too long).
        while (load.AskNow() && ++asks < 200) {
          if (asks == 2) {
            EXPECT_TRUE(dialog.isEnabled());
            // A second "Durchsuchen" waits for the first load.
            Click(browse);
            row.press(dialog);
          }
          QTest::qWait(1);
        }
        aborted = load.Aborted();
      });
      QTimer::singleShot(0, &dialog, [&] {
        Click(browse);
        dialog.reject();
      });
      if (opening.throughPrompter)
        platform::GetPrompter().RunModal(dialog);
      else
        dialog.exec();
      EXPECT_TRUE(aborted);
      EXPECT_LT(asks, 10);
      EXPECT_EQ(browses, 1);
      // The command leaves the dialog with the run; the last line is the
      // load's.
      EXPECT_EQ(OfferedAbort(dialog), nullptr);
      EXPECT_FALSE(dialog.actions().contains(frame.Action(cmd::Abort)));
      EXPECT_FALSE(frame.IsAbortRequested());
      const auto &lines = frame.GetLogView()->Model().Lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(),
                "Hinweis: Laden der Datei '" + path +
                    "' durch den Benutzer abgebrochen - nichts geladen.");
    }
}

TEST_F(ModalRunTest, WhatCannotAnswerDuringTheRunIsShownDisabled) {
  // The frame's toolbar "Abbrechen" gets no click past a modal dialog: it is
  // shown disabled while the run inside the dialog lasts, and so are the
  // dialog's controls that wait.
  auto *toolBar = frame.findChild<QToolBar *>(QStringLiteral("Toolbar"));
  ASSERT_NE(toolBar, nullptr);
  QWidget *frameAbort = toolBar->widgetForAction(frame.Action(cmd::Abort));
  ASSERT_NE(frameAbort, nullptr);
  const auto runInFrame = [&] {
    EXPECT_FALSE(frameAbort->isEnabled());
    const RunBracket run(&doc);
    EXPECT_TRUE(frameAbort->isEnabled());
  };
  runInFrame();

  QDialog dialog(&frame);
  auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
  auto *field = new QLineEdit(&dialog);
  auto *off = new QPushButton(QStringLiteral("aus"), &dialog);
  off->setEnabled(false);
  auto *layout = new QVBoxLayout(&dialog);
  for (QWidget *control :
       {static_cast<QWidget *>(ok), static_cast<QWidget *>(field),
        static_cast<QWidget *>(off)})
    layout->addWidget(control);
  bool ran = false;
  QTimer::singleShot(0, &dialog, [&] {
    {
      const RunBracket run(&doc);
      ran = true;
      EXPECT_FALSE(frameAbort->isEnabled());
      EXPECT_TRUE(frame.Action(cmd::Abort)->isEnabled());
      QToolButton *offered = OfferedAbort(dialog);
      ASSERT_NE(offered, nullptr);
      EXPECT_TRUE(offered->isEnabled());
      EXPECT_FALSE(ok->isEnabled());
      EXPECT_FALSE(field->isEnabled());
    }
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(frameAbort->isEnabled());
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(ran);
  runInFrame();
}

} // namespace
