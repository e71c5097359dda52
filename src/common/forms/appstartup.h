#pragma once

#include <QPalette>
#include <QString>

// Start-up steps both programs take in the same way.

// "2019.12.3.45", the version both programs carry.
extern const QString programVersion;

// Adds the folder "plugins" beside the executable (argv[0]) to Qt's library
// paths. Call before the application object exists.
void addPluginFolder(int argc, char** argv);

// Names the running application (organisation "Halvern", the given
// application name, the version), sets the program style (ProgramStyle,
// "fusion" with visible checked buttons) and installs
// darkApplicationPalette. Call right after the application object exists:
// the settings stores open under these names.
void setUpApplication(const QString& applicationName);

// The dark palette: grey windows and buttons, white text, blue highlight
// and links; disabled text is a dimmer grey that stays readable. Roles not
// set keep the style's defaults; every entry is a solid, fully opaque
// brush.
QPalette darkApplicationPalette();
