// Script that sets document.title fires no event of the protocol: each document tells its host
// its title itself, through a binding that it takes off the window before the page's own script
// runs, and only when the title changed.
(() => {
    const tell = window.__zuntTitle;
    delete window.__zuntTitle;
    if (!tell)
        return;
    let last = null;
    const look = () => {
        const title = document.title;
        if (title !== last) {
            last = title;
            tell(title);
        }
    };
    new MutationObserver(look).observe(document, {subtree: true, childList: true, characterData: true});
    document.addEventListener('DOMContentLoaded', look);
})();
