// Marks the credits panel; the panel's content is all scene configuration.
#pragma once

#include "engine/component.h"

namespace vel {

class CreditsUIManager : public Behaviour {
    VEL_COMPONENT(CreditsUIManager)
};

}  // namespace vel
