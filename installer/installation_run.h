#pragma once
// The installation run that "Procéder" starts.
class TForm1;

void RunInstallation(TForm1& form);
