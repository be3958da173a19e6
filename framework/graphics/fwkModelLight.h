// The light manager of the model module.
//
// It holds the scene's lights and a lighting switch. Nothing in the system
// adds a light or turns lighting on, so the manager stays inert: the model
// render asks it to prepare the lights before drawing a model with normals,
// and the preparation changes no OpenGL state while the switch is off.
#pragma once

#include <cstdint>
#include <vector>

#include "fwkMath.h"
#include "fwkModelMaterial.h"
#include "fwkUtilities.h"

struct modelLight {
  int32_t id = 0;
  uint8_t enabled = 0;
  uint8_t type = 0;  // 0 ambient, 1 directional, 2 point, 3 spot
  vector3 color{0, 0, 0};
  vector3 position{0, 0, 0};
  vector3 direction{0, 0, 0};
  int32_t cutoff = 0;
};

class TModelLightManager : public TUtilBase {
 public:
  TModelLightManager() = default;
  ~TModelLightManager() override;

  void Refresh();
  bool LightingOn() const { return lighting_ != 0; }
  int32_t LightCount() const { return static_cast<int32_t>(lights_.size()); }

 private:
  std::vector<modelLight> lights_;
  int32_t enabled_ = 1;
  uint8_t lighting_ = 0;
  modelTextureRef texture_{0, 0};
};

// The one light manager of the process, or nullptr while no display exists.
// The model module creates and frees it together with the other managers.
TModelLightManager* ModelLightManagerGet();
void ModelLightManagerCreate();
void ModelLightManagerFree();
