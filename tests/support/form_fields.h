#pragma once
// Opening a module's editor form in a test and finding its controls by their id names.
#include "core/module.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace test_forms {

// How far a test opens a form: bound to its module only, initialised as the editor pane
// does, or initialised with the module's values shown in the fields.
enum class Open { Bound, Initialised, Shown };

template <class Form>
std::unique_ptr<Form> MakeForm(Module& module, Open open = Open::Shown)
{
    std::unique_ptr<Form> form(static_cast<Form*>(Form::CreateObject(nullptr)));
    form->SetModule(&module);
    if (open != Open::Bound)
        form->InitModuleEditor();
    if (open == Open::Shown)
        form->UpdateData(false);
    return form;
}

// The control named id; a test failure when there is none.
template <class T = QWidget>
T* Field(QWidget* form, int id)
{
    auto* field = form->findChild<T*>(QString::number(id));
    EXPECT_NE(field, nullptr) << id;
    return field;
}

// How often call stands among the recorded calls.
inline int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

} // namespace test_forms
