#pragma once

#include <QString>

// The race database the window forwards to and reads from, kept between runs beside the port
// bindings (QSettings). Only the URI and the station's name: a password never goes into the
// settings (RaceDbAddress refuses a URI with one). Without a usable home folder
// (HomeFolderProblem) nothing is stored or loaded.
struct RaceDbSettings {
    QString uri;     // empty: no race database
    QString station; // empty: the URI's user, as the server names the connection's role

    bool isSet() const { return !uri.isEmpty(); }

    static RaceDbSettings load();
    // An empty URI removes what was stored.
    static void store(const RaceDbSettings &settings);
};
