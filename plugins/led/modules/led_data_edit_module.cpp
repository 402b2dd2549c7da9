/*
 * Holds an editable list of LED records. ImportList fills it from clipboard objects named by a
 * description, ExportList files the records that match the list's condition as clipboard objects
 * under a target group, and Erase empties it. userAddToXML and userUpdateFromXML store the list in
 * the project as nested LEDLists, LEDList, LED and Param groups of name-value pairs. The
 * constructor registers the module's parameters, and GetAutomationPtr gives scripts four
 * operations by name.
 */
#include "modules/led_data_edit_module.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"

#include <memory>

LEDDataEditModule::LEDDataEditModule()
    : LEDModuleBase("DataEdit")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("FileName", "", "", "");
    p.addDoubleParameter("XStart", "", 400, 0, 1e99, 400);
    p.addDoubleParameter("XEnd", "", 700, 0, 1e99, 700);
    p.addDoubleParameter("XStep", "", 2, 0.01, 1000000, 2);
    p.addDoubleParameter("ModelTemperature", "", 298.15, 0, 1e99, 298.15);
    p.addStringParameter("LEDsDesc", "", "", "");
    p.addStringParameter("ConditionString", "", "", "");
    p.addStringParameter("ClipboardTargetGroup", "", "", "");
}

LEDDataEditModule::~LEDDataEditModule() = default;

std::vector<SAutomationPtrList> LEDDataEditModule::GetAutomationPtr()
{
    using F = SAutomationPtrList::Function;
    return {SAutomationPtrList("load", static_cast<F>(&LEDDataEditModule::load)),
            SAutomationPtrList("save", static_cast<F>(&LEDDataEditModule::save)),
            SAutomationPtrList("export", static_cast<F>(&LEDDataEditModule::ExportList)),
            SAutomationPtrList("import", static_cast<F>(&LEDDataEditModule::ImportList))};
}

bool LEDDataEditModule::load()
{
    return false;
}

bool LEDDataEditModule::save()
{
    return false;
}

bool LEDDataEditModule::Erase()
{
    m_list.DeleteAllEntries();
    return true;
}

bool LEDDataEditModule::ImportList()
{
    RunGuard guard(*this, Numbers::Unread);
    if (!guard)
        return false;
    // The list is emptied before the host is looked at, so an import without a clipboard tree
    // leaves it empty and still succeeds.
    m_list.DeleteAllEntries();
    ModuleInterface* host = GetModuleInterface();
    ClipboardTree* tree = host ? host->GetClipboardTree() : nullptr;
    if (!tree)
        return true;
    // Each matched object becomes one record, appended in the order the tree returns them.
    for (ClipboardObject* object : tree->GetInserters(*getParameters().getStringParameter("LEDsDesc"), false))
        m_list.AddEntry(RecordOf(*object));
    return true;
}

bool LEDDataEditModule::ExportList()
{
    RunGuard guard(*this, Numbers::Unread);
    if (!guard)
        return false;
    ModuleInterface* host = GetModuleInterface();
    ClipboardTree* tree = host ? host->GetClipboardTree() : nullptr;
    // Unlike import, an export without a clipboard tree fails.
    if (!tree)
        return false;
    const std::string prefix = Prefix(*getParameters().getStringParameter("ClipboardTargetGroup"));
    const int count = m_list.EntryCount();
    for (int i = 0; i < count; ++i) {
        const ParamContainer& record = m_list.EntryAt(i);
        if (m_list.MatchesCondition(record)) {
            // The unique_ptr owns the new object until AddInserter accepts it. A refused object is
            // freed at the end of the block.
            std::unique_ptr<ClipboardObject> object(ObjectOf(record, prefix, i, true));
            if (tree->AddInserter(object.get()))
                object.release();
        }
        // Progress counts every record, matching or not: with 4 records the bar shows 0, 25, 50
        // and 75. On abort the objects filed so far stay in the tree.
        host->SetProgressBarPercentage(i * 100.0 / count);
        if (host->UserWantsAbort())
            return false;
    }
    return true;
}

void LEDDataEditModule::userAddToXML(ns_xandril::XMLWriteModul& writer)
{
    writer.enterGroup("LEDLists");
    writer.enterGroup("LEDList");
    // One LED group per record and one Param group per pair, in the record's key order.
    for (int i = 0; i < m_list.EntryCount(); ++i) {
        const ParamContainer& record = m_list.EntryAt(i);
        writer.enterGroup("LED");
        for (int k = 0; k < record.Count(); ++k) {
            writer.enterGroup("Param");
            writer.writeString("ParamName", "", record.KeyAt(k));
            writer.writeString("ParamValue", "", record.ValueAt(k));
            writer.leaveGroup();
        }
        writer.leaveGroup();
    }
    writer.leaveGroup();
    writer.leaveGroup();
}

void LEDDataEditModule::userUpdateFromXML(ns_xandril::XMLReadModul& reader)
{
    if (!reader.enterGroup("LEDLists"))
        return;
    // Every LEDList group is read into the one list, though userAddToXML writes only one.
    for (bool list = reader.enterFirstGroup("LEDList"); list; list = reader.enterNextGroup()) {
        for (bool led = reader.enterFirstGroup("LED"); led; led = reader.enterNextGroup()) {
            ParamContainer record;
            for (bool param = reader.enterFirstGroup("Param"); param; param = reader.enterNextGroup()) {
                std::string comment, key, value;
                // A pair without its name or its value is left out.
                const bool hasKey = reader.readString("ParamName", comment, key);
                const bool hasValue = reader.readString("ParamValue", comment, value);
                if (hasKey && hasValue)
                    record.AddValue({key, value});
                reader.leaveGroup();
            }
            // Records are appended to what the list already holds, and an LED group without a
            // complete pair adds an empty record.
            m_list.AddEntry(record);
            reader.leaveGroup();
        }
        reader.leaveGroup();
    }
    reader.leaveGroup();
}
