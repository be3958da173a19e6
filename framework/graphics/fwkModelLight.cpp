#include "fwkModelLight.h"

#include "fwkModelTexture.h"

TModelLightManager::~TModelLightManager() {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (texture_.handle > 0 && textures) textures->CloseTexture(texture_.handle);
}

void TModelLightManager::Refresh() {
  // With the switch off (it is never turned on) there is nothing to set up.
  if (!lighting_) return;
}

// --- the process-wide instance ------------------------------------------------------

namespace {

// Freed only by ModelLightManagerFree: it is not a static object, so no destructor of it
// runs at exit after the managers it calls are gone.
TModelLightManager* lightManager = nullptr;

}  // namespace

TModelLightManager* ModelLightManagerGet() { return lightManager; }

void ModelLightManagerCreate() {
  if (!lightManager) lightManager = new TModelLightManager();
}

void ModelLightManagerFree() {
  // The getter answers nullptr while the manager is being destroyed.
  TModelLightManager* old = lightManager;
  lightManager = nullptr;
  delete old;
}
