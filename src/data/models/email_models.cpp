/*
 * Serializes the four notification switches through a json::ObjectWriter in the order
 * systemNotify, emailNotify, trayResident, autoStart. The byte form and the object form each build
 * their own writer with the same four calls.
 */
#include "data/models/email_models.h"

#include "data/models/json_writer.h"

QByteArray NotificationPreference::toJsonBytes() const {
    json::ObjectWriter w;
    w.add(u"systemNotify", systemNotify)
        .add(u"emailNotify", emailNotify)
        .add(u"trayResident", trayResident)
        .add(u"autoStart", autoStart);
    return w.bytes();
}

QJsonObject NotificationPreference::toJson() const {
    json::ObjectWriter w;
    w.add(u"systemNotify", systemNotify)
        .add(u"emailNotify", emailNotify)
        .add(u"trayResident", trayResident)
        .add(u"autoStart", autoStart);
    return w.toObject();
}
