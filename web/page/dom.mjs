// Small helpers for the page's elements.

export const $ = (id) => document.getElementById(id);

// A number on the page: rounded text, the exact value and its name kept.
export function figure(name, exact, shown) {
    const element = document.createElement("span");
    element.className = "figure";
    element.dataset.field = name;
    element.dataset.value = exact;
    element.title = exact;
    element.textContent = shown;
    return element;
}

const svgNamespace = "http://www.w3.org/2000/svg";

export function svg(name, attributes, parent) {
    const element = document.createElementNS(svgNamespace, name);
    for (const [key, value] of Object.entries(attributes)) {
        element.setAttribute(key, value);
    }
    if (parent) {
        parent.appendChild(element);
    }
    return element;
}

const decoder = new TextDecoder();

// A part of the worker's message as text ("" when it has none).
export function partText(parts, name) {
    return parts[name] ? decoder.decode(parts[name]) : "";
}

// What a download link adds after its name: the files whose name in words
// does not say it all.
const FILE_LABELS = {
    "Summary.csv": "a row per policy and rule, with the clinic's parameters",
    "Results.xlsx": "a Summary sheet in words, then the five tables as sheets with their headings",
};

// Each link reads as its name for everyone, screen readers too: what it
// downloads, in words, then the file (its own name, without the clinic's
// prefix it is saved under; an archive's whole name).
const DOWNLOAD_WORDS = {
    "OptimalClose.CSV": "the last slot to open a vial, by session and vials in stock",
    "ExpectedVaccinations.CSV": "the expected vaccinations, optimal policy",
    "GreedyExpectedVaccinations.CSV": "the expected vaccinations, always open",
    "ExpectedOpen.CSV": "the expected vials opened, optimal policy",
    "GreedyExpectedOpen.CSV": "the expected vials opened, always open",
    "Report.html": "the report, to open in a browser or print",
    "Summary.csv": "the answer as a table",
    "Results.xlsx": "the results as a spreadsheet",
    "zip": "the five files and the report in one zip archive",
    "vial-size-grid.csv": "the clinic in each vial size, as a grid",
    "vial-size-results.csv": "the figures of each vial size, as a table",
};

export function downloadName(key, fileName) {
    const file = key.includes(".") ? key : fileName;
    const words = DOWNLOAD_WORDS[key];
    return words ? `Download ${words} (${file})` : `Download ${file}`;
}

// The download links of the results shown; their object URLs are released
// when the results are replaced.
export class DownloadLinks {
    constructor() {
        this.urls = [];
    }

    // A link in `list` to the bytes (or Blob) under `fileName`; its
    // data-download is `key`. Returns its URL.
    add(list, key, fileName, bytes, type) {
        const url = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes], { type }));
        this.urls.push(url);
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = url;
        link.download = fileName;
        link.textContent = downloadName(key, fileName);
        link.dataset.download = key;
        item.appendChild(link);
        if (FILE_LABELS[key]) {
            const about = document.createElement("span");
            about.className = "about";
            about.textContent = ": " + FILE_LABELS[key];
            item.appendChild(about);
        }
        list.appendChild(item);
        return url;
    }

    // The link of `key` in `list` taken away, if there is one.
    remove(list, key) {
        const old = list.querySelector(`a[data-download="${key}"]`);
        if (old !== null) {
            URL.revokeObjectURL(old.href);
            this.urls = this.urls.filter((url) => url !== old.href);
            old.parentElement.remove();
        }
    }

    holds(url) {
        return this.urls.includes(url);
    }

    releaseAll() {
        for (const url of this.urls) {
            URL.revokeObjectURL(url);
        }
        this.urls = [];
    }
}
