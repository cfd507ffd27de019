// CONTACT settings that need stages which are not built yet.
#pragma once

// Names, at its card line and field, every CONTACT setting whose stage does
// not exist yet: a thermal function or friction work turned into heat (heat
// transfer). Returns true when one was named; the caller stops the run
// before the first build phase.
bool refuse_unbuilt_contact_settings_();
