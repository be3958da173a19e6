#include "fwkModelLight.h"

#include "fwkModel.h"

TModelLightManager::~TModelLightManager() {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (texture_.handle > 0 && textures) textures->CloseTexture(texture_.handle);
}

void TModelLightManager::Refresh() {
  // With the switch off (it is never turned on) there is nothing to set up.
  if (!lighting_) return;
}
