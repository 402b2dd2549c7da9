#include "modules/led_fitter_settings_edit.h"

#include "modules/led_fitter_params_module.h"

#include "windows/led_fitter_params_edit_dlg.h"

#include "engine/led_fitter.h"

#include "core/disposal.h"

#include <memory>

#include <utility>

namespace led {

void EditFitterSettings(QWidget* parent, LEDFitterParamsModule& module)
{
    LEDFitterSettings settings;
    module.GetFitterSettings(settings);
    CLedFitterParamsEditDlg dialog(parent);
    dialog.SetHost(module.GetModuleInterface());
    // The sets go into the dialog and come back without a copy: a set loaded there may hold a
    // million spectra, and a copy of them took seconds with no event and as much memory again.
    dialog.SetSettings(std::move(settings));
    dialog.DoModal();
    dialog.TakeSettings(settings);
    module.SetFitterSettings(settings);
    // The module keeps the options only; the sets go to the freeing thread, since freeing a
    // million spectra here would hold the window for most of a second.
    calc::Disposal rest;
    for (SpectraSet* set : {&settings.TargetSpecs, &settings.ObserverSpecs}) {
        if (set->GetCount() == 0)
            continue;
        auto leaving = std::make_shared<SpectraSet>();
        leaving->Swap(*set);
        rest.others.push_back(std::move(leaving));
    }
    calc::DisposeLater(std::move(rest));
}

} // namespace led
