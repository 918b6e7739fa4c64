// Keeps a target whose folder has no sources yet buildable.
