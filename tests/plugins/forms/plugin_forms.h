#pragma once
// What the tests of every plug-in's forms share: the modules of every loaded plug-in in a
// host's module tree, and the events a shown form has posted.
#include "app/module_loader.h"
#include "core/module.h"
#include "core/module_factory.h"
#include "core/plugin_entry.h"

#include "support/recording_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <dlfcn.h>

#include <vector>

namespace plugin_forms {

// Adds the modules of every library's factory to the host's module tree, as the program
// builds it; returns them in the factories' order.
inline std::vector<Module*> AddModulesOf(const std::vector<ModuleLibrary>& libraries, RecordingHost& host)
{
    std::vector<Module*> modules;
    for (const ModuleLibrary& library : libraries) {
        auto entry = reinterpret_cast<GetModuleFactoryFn>(dlsym(library.handle, kGetModuleFactoryName));
        ModuleFactory* factory = entry ? entry() : nullptr;
        if (!factory)
            continue;
        host.AddModules(*factory);
        for (int index = 0; index < factory->GetModuleCount(); ++index)
            if (Module* module = host.modules.GetInserter(factory->GetModuleName(index)))
                modules.push_back(module);
    }
    return modules;
}

// Lets a shown form handle what its showing posted (layouts, zero timers, paints).
inline void DeliverEvents(int rounds = 3, int milliseconds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace plugin_forms
