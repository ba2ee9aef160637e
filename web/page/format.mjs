// Numbers rounded for reading; the exact values stay in the page's
// data-value attributes.

// Whole people or doses, one decimal below one.
export function forReading(value) {
    const size = Math.abs(value);
    if (size >= 1 || value === 0) {
        return String(Math.round(value));
    }
    return size >= 0.05 ? value.toFixed(1) : value.toPrecision(1);
}

export function percentForReading(rate) {
    const percent = 100 * rate;
    return (percent >= 1 || percent === 0 ? String(Math.round(percent)) : percent.toFixed(1)) + "%";
}

// The clinic in a file name: vialpolicy-20s-150p-20v-10d-16s-2o.
export function clinicName(texts) {
    const [sessions, demand, vials, size, slots, opening] = texts;
    return `vialpolicy-${sessions}s-${demand}p-${vials}v-${size}d-${slots}s-${opening}o`;
}

// A time since `from`, in seconds with two decimals: "0.81 s".
export function secondsSince(from, to) {
    return ((to - from) / 1000).toFixed(2) + " s";
}
