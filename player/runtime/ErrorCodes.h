#pragma once
// The player reports failures as codes that are the ids of its own messages: 0 is success,
// -1 a failure that shows no message. The outside library's file codes (zrvs2/ZsFile.h) pass
// through unchanged and are shown as "File error!".
enum PlayerError : int {
    kErrorNone = 0,
    kErrorSilent = -1,
    kErrorWindowInit = 2,     // "Window initialization error."
    kErrorAppInit = 3,        // "Application initialization error."
    kErrorOpenFile = 4,       // "Error while opening file."
    kErrorNoMemory = 8,       // "Not enough memory!"
    kErrorFile = 9,           // "File error!"
    kErrorCannotFind = 13,    // "Cannot find %s!"
    kErrorTempDriveFull = 14, // no temporary folder could be made
    kErrorNoInstance = 15,    // the library instance could not be made
    kErrorIncompatibleVersion = 19,
    kErrorNotAnApplication = 20, // "This is not an application file!"
    kErrorPluginLoad = 21,       // "Cannot load %s. ..."
    kErrorJoystick = 22,
    kErrorCannotInitApp = 23, // "Cannot initialize Application."
};
