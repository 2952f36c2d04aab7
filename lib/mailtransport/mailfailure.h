#pragma once

// The kind of the last failure of a mail call, for whether trying again can help.
enum class MailFailure {
    None,
    // The connection broke, could not be made or went silent: a new one may succeed.
    Connection,
    // The server refused the credentials: trying them again repeats the refusal.
    Authentication,
    // The server refused the command, or the layer or the certificate check refused.
    Other,
};
