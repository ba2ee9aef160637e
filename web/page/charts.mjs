// The page's own charts, drawn as SVG from numbers it is given.
import { svg } from "./dom.mjs";

// Gridlines at round steps (1, 2 or 5 times a power of ten), four or so of
// them, up to at least `largest`: [step, count].
export function roundSteps(largest) {
    const rough = Math.max(1, largest) / 4;
    const power = Math.pow(10, Math.floor(Math.log10(rough)));
    const step = [1, 2, 5, 10].map((f) => f * power).find((candidate) => candidate >= rough);
    return [step, Math.ceil(Math.max(1, largest) / step)];
}

// Vaccinations and doses wasted against the vial size, both policies.
export function drawSweepChart(rows, column) {
    const series = [
        { key: "optimal_vaccinations", label: "vaccinations, optimal policy", colour: "#1f4e79", dash: "" },
        { key: "greedy_vaccinations", label: "vaccinations, always open", colour: "#1f4e79", dash: "6 4" },
        { key: "optimal_doses_wasted", label: "doses wasted, optimal policy", colour: "#b35900", dash: "" },
        { key: "greedy_doses_wasted", label: "doses wasted, always open", colour: "#b35900", dash: "6 4" },
    ];
    const width = 720, height = 400, left = 78, right = 270, top = 20, bottom = 56;
    const values = rows.flatMap((row) => series.map((s) => Number(row[column[s.key]])));
    const [step, ticks] = roundSteps(Math.max(...values));
    const highest = ticks * step;
    const x = (i) => left + (rows.length === 1 ? 0.5 : i / (rows.length - 1)) * (width - left - right);
    const y = (v) => top + (1 - v / highest) * (height - top - bottom);
    const chart = svg("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", "data-chart": "vial-size",
                               "aria-label": "Expected vaccinations and doses wasted against the vial size; the values are in the table below" });
    svg("line", { x1: left, y1: y(0), x2: width - right, y2: y(0), stroke: "#595959" }, chart);
    svg("line", { x1: left, y1: top, x2: left, y2: y(0), stroke: "#595959" }, chart);
    for (let k = 0; k <= ticks; ++k) {
        const v = k * step;
        svg("line", { x1: left, y1: y(v), x2: width - right, y2: y(v), stroke: "#e0e0e0" }, chart);
        svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 14 }, chart).textContent = String(v);
    }
    rows.forEach((row, i) => {
        svg("text", { x: x(i), y: y(0) + 18, "text-anchor": "middle", "font-size": 14 }, chart).textContent = row[column.vial_size];
    });
    svg("text", { x: (left + width - right) / 2, y: height - 10, "text-anchor": "middle", "font-size": 14,
                  "font-weight": 600 }, chart).textContent = "Vial size (doses in one vial)";
    svg("text", { x: 18, y: (top + y(0)) / 2, "text-anchor": "middle", "font-size": 14, "font-weight": 600,
                  transform: `rotate(-90 18 ${(top + y(0)) / 2})` }, chart).textContent =
        "People or doses, expected over all sessions";
    series.forEach((s, k) => {
        const points = rows.map((row, i) => `${x(i)},${y(Number(row[column[s.key]]))}`).join(" ");
        svg("polyline", { points, fill: "none", stroke: s.colour, "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
        rows.forEach((row, i) => {
            const mark = svg("circle", { cx: x(i), cy: y(Number(row[column[s.key]])), r: 3.5, fill: s.colour,
                                         "data-series": s.key, "data-vial-size": row[column.vial_size],
                                         "data-value": row[column[s.key]] }, chart);
            svg("title", {}, mark).textContent = `${s.label}, ${row[column.vial_size]}-dose vials: ${row[column[s.key]]}`;
        });
        const ly = top + 14 + k * 24;
        svg("line", { x1: width - right + 12, y1: ly - 4, x2: width - right + 40, y2: ly - 4, stroke: s.colour,
                      "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
        svg("text", { x: width - right + 46, y: ly, "font-size": 14 }, chart).textContent = s.label;
    });
    return chart;
}

// The patients expected in each session, a bar a session (the first `limit`
// sessions when there are more).
export function drawPatientsChart(perSession, limit = 200) {
    const shown = perSession.slice(0, limit);
    const width = 720, height = 220, left = 64, right = 12, top = 14, bottom = 44;
    const [step, ticks] = roundSteps(Math.max(...shown));
    const highest = ticks * step;
    const band = (width - left - right) / shown.length;
    const y = (v) => top + (1 - v / highest) * (height - top - bottom);
    const chart = svg("svg", { viewBox: `0 0 ${width} ${height}`, "data-chart": "patients-by-session",
                               "aria-hidden": "true", focusable: "false" });
    for (let k = 0; k <= ticks; ++k) {
        const v = k * step;
        svg("line", { x1: left, y1: y(v), x2: width - right, y2: y(v), stroke: "#e0e0e0" }, chart);
        svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 13 }, chart).textContent =
            String(Math.round(v * 1000) / 1000);
    }
    shown.forEach((patients, i) => {
        svg("rect", { x: left + i * band + band * 0.1, y: y(patients), width: Math.max(band * 0.8, 0.5),
                      height: y(0) - y(patients), fill: "#1f4e79", "data-session": i + 1, "data-value": patients }, chart);
    });
    svg("line", { x1: left, y1: y(0), x2: width - right, y2: y(0), stroke: "#595959" }, chart);
    const every = Math.max(1, Math.ceil(shown.length / 12));
    for (let i = 0; i < shown.length; i += every) {
        svg("text", { x: left + (i + 0.5) * band, y: y(0) + 16, "text-anchor": "middle", "font-size": 13 }, chart)
            .textContent = String(i + 1);
    }
    svg("text", { x: (left + width - right) / 2, y: height - 6, "text-anchor": "middle", "font-size": 13,
                  "font-weight": 600 }, chart).textContent =
        shown.length < perSession.length ? `Session (the first ${shown.length} of ${perSession.length})` : "Session";
    return chart;
}

// Expected vaccinations against the vials in stock at the start, both
// policies, with the target as a line. byStock: {optimal, greedy}, numbers
// for 0 to D vials; at most about 600 points of each are drawn.
export function drawVialsChart(byStock, target, found) {
    const width = 720, height = 320, left = 70, right = 200, top = 16, bottom = 48;
    const last = byStock.optimal.length - 1;
    const [step, ticks] = roundSteps(Math.max(target, ...byStock.optimal, ...byStock.greedy));
    const highest = ticks * step;
    const x = (d) => left + (last === 0 ? 0.5 : d / last) * (width - left - right);
    const y = (v) => top + (1 - v / highest) * (height - top - bottom);
    const stride = Math.max(1, Math.ceil(last / 600));
    const chart = svg("svg", { viewBox: `0 0 ${width} ${height}`, "data-chart": "vials-to-order",
                               "aria-hidden": "true", focusable: "false" });
    for (let k = 0; k <= ticks; ++k) {
        const v = k * step;
        svg("line", { x1: left, y1: y(v), x2: width - right, y2: y(v), stroke: "#e0e0e0" }, chart);
        svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 13 }, chart).textContent = String(v);
    }
    const [vialStep, vialTicks] = roundSteps(last);
    for (let k = 0; k <= vialTicks && k * vialStep <= last; ++k) {
        svg("text", { x: x(k * vialStep), y: y(0) + 16, "text-anchor": "middle", "font-size": 13 }, chart)
            .textContent = String(k * vialStep);
    }
    svg("line", { x1: left, y1: y(0), x2: width - right, y2: y(0), stroke: "#595959" }, chart);
    svg("line", { x1: left, y1: top, x2: left, y2: y(0), stroke: "#595959" }, chart);
    svg("text", { x: (left + width - right) / 2, y: height - 8, "text-anchor": "middle", "font-size": 13,
                  "font-weight": 600 }, chart).textContent = "Vials in stock at the start";
    const series = [
        { key: "optimal", label: "optimal policy", colour: "#1f4e79", dash: "" },
        { key: "greedy", label: "always open", colour: "#b35900", dash: "6 4" },
    ];
    series.forEach((s, k) => {
        const points = [];
        for (let d = 0; d <= last; d += stride) {
            points.push(`${x(d)},${y(byStock[s.key][d])}`);
        }
        if (last % stride !== 0) {
            points.push(`${x(last)},${y(byStock[s.key][last])}`);
        }
        svg("polyline", { points: points.join(" "), fill: "none", stroke: s.colour, "stroke-width": 2,
                          "stroke-dasharray": s.dash, "data-series": s.key }, chart);
        const ly = top + 14 + k * 22;
        svg("line", { x1: width - right + 12, y1: ly - 4, x2: width - right + 42, y2: ly - 4, stroke: s.colour,
                      "stroke-width": 2, "stroke-dasharray": s.dash }, chart);
        svg("text", { x: width - right + 48, y: ly, "font-size": 13 }, chart).textContent = s.label;
    });
    svg("line", { x1: left, y1: y(target), x2: width - right, y2: y(target), stroke: "#2b4a1f",
                  "stroke-dasharray": "2 3", "data-series": "target" }, chart);
    // The legend names each mark as drawn: the target's dotted line, and the
    // ring on the optimal policy's curve at the fewest vials reaching it.
    const targetY = top + 14 + 2 * 22;
    svg("line", { x1: width - right + 12, y1: targetY - 4, x2: width - right + 42, y2: targetY - 4, stroke: "#2b4a1f",
                  "stroke-dasharray": "2 3", "data-legend": "target" }, chart);
    svg("text", { x: width - right + 48, y: targetY, "font-size": 13 }, chart).textContent = "target";
    if (found !== null) {
        svg("circle", { cx: x(found), cy: y(byStock.optimal[found]), r: 5, fill: "none", stroke: "#1f4e79",
                        "stroke-width": 2, "data-series": "vials_for_target" }, chart);
        const ringY = top + 14 + 3 * 22;
        svg("circle", { cx: width - right + 27, cy: ringY - 4, r: 5, fill: "none", stroke: "#1f4e79",
                        "stroke-width": 2, "data-legend": "vials_for_target" }, chart);
        svg("text", { x: width - right + 48, y: ringY, "font-size": 13 }, chart).textContent = "vials needed";
    }
    return chart;
}
