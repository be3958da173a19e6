// UntGameConfig: the options pages' routines over the shell's settings
// ("AppConfig..."), their two looping test sounds, and the concept-art
// picture of the special-features pages.
#pragma once

// The two looping test sounds of the options pages; closed when a game starts.
void ConfigTestSoundsClose();
void ConceptArtFree();
// Registers the "AppConfig..." routines, "AppConceptArtSet" and the render
// hook "AppRenderConceptArt".
void GameConfigRoutinesRegister();
