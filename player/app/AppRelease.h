#pragma once
// The release of applications: a record with everything it owns, and every record at shut-down.
struct AppRecord;

// Releases the record and everything it owns; the previous current application is current
// again afterwards unless it was this one.
void FreeApplication(AppRecord* app);
// At shut-down: releases every application still loaded and closes the data files kept open.
void FreeAppList();
