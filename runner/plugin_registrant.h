#pragma once

#include "engine/engine.h"

// Registers each native plug-in the application is built with.
void RegisterNativePlugins(TavolexEngineRef registry);
