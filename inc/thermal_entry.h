// Entry points of the heat transfer that the time loop calls.
#pragma once

void thermal_();
void thermal_contact_();
