#pragma once

// The three programs share one toolkit whose routines differ in a few places (messages, the
// settings-folder rule). Each program names itself once at start-up; the routines read it.

namespace quarn {

enum class TProgramFlavour { Pixhaul, Sortlane, Scalewise };

// Sets the program the toolkit serves. Called once at start-up, before any toolkit routine.
void SetProgramFlavour(TProgramFlavour flavour);

// The program the toolkit serves; Pixhaul until SetProgramFlavour says otherwise, because
// Pixhaul's behaviour is the newest of the three.
TProgramFlavour ProgramFlavour();

} // namespace quarn
