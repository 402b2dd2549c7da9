/*
 * Load module registered as "Spec" whose file description offers JPEG, PNG and bitmap images.
 */
#include "spec_data_module.h"

SpecDataModule::SpecDataModule()
    : LoadModuleBase("Spec")
{
}

SpecDataModule::~SpecDataModule() = default;

void SpecDataModule::GetFileDescription(std::string& extensions, std::string& description, bool*, bool*, bool*)
{
    extensions = "*.jpg, *.jpeg, *.png, *.bmp";
    description = "einer Bitmap-|JPEG-|PNG-Datei";
}
