#pragma once
// The rope module: the particle rope engine (solver, actor, cursors, material, tube).
#include "engine/rope/ExtrudedRopeRenderer.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeCollisionMaterial.h"
#include "engine/rope/RopeCursor.h"
#include "engine/rope/RopeSimulation.h"
#include "engine/rope/RopeSolver.h"

namespace engine {

// Registers RopeSolver, Rope, RopeCursor, ExtrudedRopeRenderer and the
// RopeCollisionMaterial asset type so content can name them. Safe to call more than once.
void RegisterRopeTypes();

}  // namespace engine
