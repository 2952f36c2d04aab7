const targets = TARGETS;
for (const t of targets) fetch(t + "?KIND").catch(() => {});
