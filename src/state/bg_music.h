// Keeps one background-music entity alive across scene loads; later copies remove themselves.
#pragma once

#include "engine/component.h"

namespace vel {

class BGMusic : public Behaviour {
    VEL_COMPONENT(BGMusic)
  public:
    // The music component whose entity survives scene loads; empty until the first one is created.
    static inline Handle<BGMusic> instance;
    void Awake() override;
};

}  // namespace vel
