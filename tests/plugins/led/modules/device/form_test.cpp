// The device form, headless: buttons that follow the link, the bindings, the drop fields, the
// display filled by queued copies, and an edited row that reaches the device.
#include "device_fixture.h"

#include "modules/device/lumiref_comm_form.h"

#include "windows/param_show_ctrl.h"

#include "core/selection_edit.h"
#include "support/fake_prompter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

using namespace device_test;

// Each test gets a form already bound to the fixture's module, with its fields filled from the
// module's parameters, and a fake prompter whose shown list counts the messages the form puts up.
class FormTest : public DeviceTest {
protected:
    FormTest()
    {
        // CreateObject hands back a base pointer, so it is cast to the form type and owned by the
        // fixture from here on.
        form.reset(static_cast<CLumirefCommForm*>(CLumirefCommForm::CreateObject(nullptr)));
        form->SetModule(&module);
        form->InitModuleEditor();
        // UpdateData(false) copies the parameters into the fields; UpdateData(true) copies the
        // fields back into the parameters and reports whether every field could be read.
        form->UpdateData(false);
    }
    ~FormTest() override { form.reset(); } // the form goes before the module

    template <class T>
    T* Field(int id)
    {
        // Controls are found by their object name, which is the decimal control id; a missing one
        // records a failure but the test goes on with a null pointer.
        auto* field = form->findChild<T*>(QString::number(id));
        EXPECT_NE(field, nullptr) << id;
        return field;
    }

    bool CanConnect() { return Field<QPushButton>(CLumirefCommForm::IDC_CONNECT)->isEnabled(); }
    bool CanDisconnect() { return Field<QPushButton>(CLumirefCommForm::IDC_DISCONNECT)->isEnabled(); }

    FakePrompter prompter;
    std::unique_ptr<CLumirefCommForm> form;
};

TEST_F(FormTest, ButtonsFollowTheLinkAndTheDisplayFollowsTheDevice)
{
    EXPECT_TRUE(CanConnect());
    EXPECT_FALSE(CanDisconnect());
    CParamShowCtrl* display = form->Display();
    ASSERT_EQ(display, Field<CParamShowCtrl>(CLumirefCommForm::IDC_DISPLAY));
    EXPECT_EQ(display->GetOwnerForm(), form.get());

    // The click connects before it returns, inside one StartCalculation/EndCalculation bracket on
    // the host.
    Field<QPushButton>(CLumirefCommForm::IDC_CONNECT)->click();
    EXPECT_TRUE(module.IsConnected());
    EXPECT_FALSE(CanConnect());
    EXPECT_TRUE(CanDisconnect());
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");

    // The rows arrive as queued copies on this thread, then the polled values.
    ASSERT_TRUE(QTest::qWaitFor([display] { return display->names.size() == 16u; }, 10000));
    EXPECT_EQ(display->names, module.ParameterNames());
    EXPECT_EQ(display->readOnly, module.ReadOnlyFlags());
    // The names can arrive before the first poll, so this waits again until a polled value is
    // there.
    ASSERT_TRUE(QTest::qWaitFor([display] { return display->GetValue("SensorDiv") != 0.0; }, 10000));
    // The device sends floats, so the expected value is the float 8.000742f widened to double, not
    // the double literal 8.000742.
    EXPECT_EQ(display->GetValue("SensorDiv"), static_cast<double>(8.000742f));

    // An edited Lightness row goes to the device before the edit returns.
    form->resize(500, 700);
    // The in-place edit is done on a shown form that the window system has exposed.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    display->BeginEdit(9); // Lightness3
    ASSERT_TRUE(display->IsEditing());
    // The in-place editor is the display's QLineEdit child named "1".
    auto* editor = display->findChild<QLineEdit*>(QStringLiteral("1"));
    ASSERT_NE(editor, nullptr);
    editor->setText("0.875");
    display->EndEdit();
    // 0.875 is exactly representable as a float, so the device's value can be compared exactly.
    EXPECT_EQ(sim.Value(9), 0.875f);

    // Disconnecting is synchronous as well: the worker has stopped by the time the click returns.
    Field<QPushButton>(CLumirefCommForm::IDC_DISCONNECT)->click();
    EXPECT_FALSE(module.IsStarting());
    EXPECT_TRUE(CanConnect());
    EXPECT_FALSE(CanDisconnect());
    EXPECT_EQ(display->names.size(), 16u) << "the last table stays shown";
}

TEST_F(FormTest, AFailedConnectLeavesVerbindenEnabled)
{
    // The port is typed into the field only; the click has to read it from there.
    Field<QLineEdit>(CLumirefCommForm::IDC_PORT)->setText("/dev/orvanta-no-such-port");
    Field<QPushButton>(CLumirefCommForm::IDC_CONNECT)->click();
    // The click stored the typed port in COMPort before it tried to open it.
    EXPECT_EQ(*module.getParameters().getStringParameter("COMPort"), "/dev/orvanta-no-such-port");
    EXPECT_EQ(host.LogTexts().back(), "FEHLER: Konnte Schnittstelle '/dev/orvanta-no-such-port' nicht öffnen");
    // After the failed open the buttons look the same as before the click.
    EXPECT_TRUE(CanConnect());
    EXPECT_FALSE(CanDisconnect());
}

TEST_F(FormTest, FieldsBindToTheParameters)
{
    const struct {
        int id;
        const char* parameter;
        const char* text;
    } strings[] = {
        {CLumirefCommForm::IDC_PORT, "COMPort", "COM3"},
        {CLumirefCommForm::IDC_INTERPOLATOR, "InterpolatorSpecs", "Ipol:S1;Ipol:S2"},
        {CLumirefCommForm::IDC_TARGETGROUP, "TargetGroup", "Rec"},
        {CLumirefCommForm::IDC_LIGHTNESSGROUP, "LightnessesTargetGroup", "L"},
        {CLumirefCommForm::IDC_MEASURESGROUP, "MeasuresTargetGroup", "M"},
    };
    const struct {
        int id;
        const char* parameter;
        int value;
    } ints[] = {
        {CLumirefCommForm::IDC_SPECCOUNT, "SpecCount", 12},
        {CLumirefCommForm::IDC_LEDINDEX, "LEDIndex", 4},
        {CLumirefCommForm::IDC_INTERVAL, "MeasureInterval", 250},
    };
    // Every text field is typed into, and the count fields get their numbers as text, before one
    // read-back.
    for (const auto& s : strings)
        Field<QLineEdit>(s.id)->setText(s.text);
    for (const auto& i : ints)
        Field<QLineEdit>(i.id)->setText(QString::number(i.value));
    Field<QCheckBox>(CLumirefCommForm::IDC_SERIES)->setChecked(true);
    ASSERT_TRUE(form->UpdateData(true));
    ns_param::Paramora& p = module.getParameters();
    for (const auto& s : strings)
        EXPECT_EQ(*p.getStringParameter(s.parameter), s.text) << s.parameter;
    for (const auto& i : ints)
        EXPECT_EQ(*p.getIntParameter(i.parameter), i.value) << i.parameter;
    // The ticked check box is read into LightnessSeries.
    EXPECT_TRUE(*p.getBoolParameter("LightnessSeries"));
    // Reading the fields leaves Connected false, since there is no link.
    EXPECT_FALSE(*p.getBoolParameter("Connected"));

    // And back.
    p.setIntParameter("SpecCount", 3);
    p.setStringParameter("TargetGroup", "Andere");
    // A changed parameter shows up in its field only after UpdateData(false).
    form->UpdateData(false);
    EXPECT_EQ(Field<QLineEdit>(CLumirefCommForm::IDC_SPECCOUNT)->text(), "3");
    EXPECT_EQ(Field<QLineEdit>(CLumirefCommForm::IDC_TARGETGROUP)->text(), "Andere");

    // A count that is no number is refused with the exchange's message; the fields before it
    // are taken, it and those after it are not.
    Field<QLineEdit>(CLumirefCommForm::IDC_SPECCOUNT)->setText("viele");
    Field<QLineEdit>(CLumirefCommForm::IDC_MEASURESGROUP)->setText("Neu");
    Field<QLineEdit>(CLumirefCommForm::IDC_INTERVAL)->setText("500");
    // With 'viele' in the count field the whole read-back fails and puts up one message.
    EXPECT_FALSE(form->UpdateData(true));
    EXPECT_EQ(prompter.shown.size(), 1u);
    // SpecCount keeps 3, MeasuresTargetGroup takes 'Neu', and MeasureInterval keeps 250, so the
    // measures group is read before the count and the interval after it.
    EXPECT_EQ(*p.getIntParameter("SpecCount"), 3);
    EXPECT_EQ(*p.getStringParameter("MeasuresTargetGroup"), "Neu");
    EXPECT_EQ(*p.getIntParameter("MeasureInterval"), 250);
    // ERZEUGEN still runs, with the values stored.
    Field<QPushButton>(CLumirefCommForm::IDC_CREATE)->click();
    // The ERZEUGEN click puts up exactly one more message.
    EXPECT_EQ(prompter.shown.size(), 2u);
    // The create attempt still runs inside one calculation bracket and logs only that there is no
    // link.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
    EXPECT_EQ(host.LogTexts(), std::vector<std::string>{"Fehler: Keine Verbindung zur Beleuchtungsquelle!"});
}

TEST_F(FormTest, DropFields)
{
    // Dropping spectra is allowed on the interpolator field and dropping a group on the target
    // field, and neither field takes the other kind.
    auto* interpolator = Field<CSelectionEdit>(CLumirefCommForm::IDC_INTERPOLATOR);
    auto* target = Field<CSelectionEdit>(CLumirefCommForm::IDC_TARGETGROUP);
    EXPECT_TRUE(interpolator->CanDropSpecs());
    EXPECT_FALSE(interpolator->CanDropGroup());
    EXPECT_TRUE(target->CanDropGroup());
    EXPECT_FALSE(target->CanDropSpecs());
}

TEST_F(FormTest, AFormShownWhileConnectedGetsTheTableAtOnce)
{
    // The module connects while the fixture's form is still there.
    ASSERT_TRUE(module.connect());
    // The fixture's form is destroyed while the link stays up.
    form.reset();
    ASSERT_TRUE(sim.WaitForCommand(0xC2, 2, kWait)); // refreshes for a form that is gone
    // Whatever the worker posted meanwhile is handled before a second form exists.
    QCoreApplication::processEvents();
    std::unique_ptr<CLumirefCommForm> second(static_cast<CLumirefCommForm*>(CLumirefCommForm::CreateObject(nullptr)));
    second->SetModule(&module);
    second->InitModuleEditor();
    // The second form shows all 16 rows as soon as InitModuleEditor returns, without waiting for a
    // queued copy.
    EXPECT_EQ(second->Display()->names.size(), 16u);
    EXPECT_FALSE(second->findChild<QPushButton*>(QString::number(CLumirefCommForm::IDC_CONNECT))->isEnabled());
    EXPECT_TRUE(second->findChild<QPushButton*>(QString::number(CLumirefCommForm::IDC_DISCONNECT))->isEnabled());
    // The second form is destroyed before the module disconnects.
    second.reset();
    EXPECT_TRUE(module.disconnect());
}

} // namespace
