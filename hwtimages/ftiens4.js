// The folder tree of a published link site. The site's tree script describes the tree with gFld, gLnk,
// insFld and insDoc, then calls initializeDocument and clickOnNode; this file draws the tree in the left
// frame, opens and closes folders, and sends links to the content frame "basefrm" or to a new window.
//
// Titles are always inserted as text, never as markup. The left-frame page has no body yet when the
// tree script runs, so drawing waits for the document when it must.

var ftNodes = []; // every node in the order the tree script made it: clickOnNode counts in this order
var ftTop = []; // what the tree shows at its top level
var ftDrawn = false;
var ftImages = { closed: "ftfoldc.svg", open: "ftfoldo.svg", doc: "ftdoc.svg" };

// Links of the top level are added to foldersTree before any folder may exist; they land here.
var ftLooseRoot = { folder: true, children: [], open: true, loose: true };
var foldersTree = ftLooseRoot;

function gFld(title, url) {
  var node = { folder: true, title: String(title), url: String(url || ""), children: [], open: false,
               id: ftNodes.length, parent: null, element: null };
  ftNodes.push(node);
  ftTop.push(node); // until insFld files it under a folder
  return node;
}

function gLnk(kind, title, url) {
  var node = { folder: false, kind: Number(kind), title: String(title), url: String(url || ""),
               id: ftNodes.length, parent: null, element: null };
  ftNodes.push(node);
  return node;
}

function ftInsert(parent, child) {
  if (parent === ftLooseRoot) {
    ftTop.push(child);
    return child;
  }
  var at = ftTop.lastIndexOf(child);
  if (at >= 0)
    ftTop.splice(at, 1);
  child.parent = parent;
  parent.children.push(child);
  return child;
}

function insFld(parent, child) {
  return ftInsert(parent, child);
}

function insDoc(parent, doc) {
  return ftInsert(parent, doc);
}

// Web addresses (kinds 1 and 2) come without their "http://"; an address that names no scheme of its own
// gets it back. A name followed by a port ("host:8080") is not a scheme. Local files (kind 0) stay relative
// to the site. A folder's address has no kind in the script: the editor takes one holding "http", "www" or
// "web" for a web address, and so does this.
//
// An address that runs a script (javascript:, vbscript:) is no link at all, whatever wrote the tree script: its
// entry shows its title as text.
function ftAddress(node) {
  var scheme = ftScheme(node.url);
  if (scheme === "javascript" || scheme === "vbscript")
    return "";
  var web = node.folder ? /http|www|web/.test(node.url) : node.kind !== 0;
  if (!web || /^[A-Za-z][A-Za-z0-9+.\-]*:(?![0-9])/.test(node.url))
    return node.url;
  return "http://" + node.url;
}

// The scheme as browsers read it, with the controls and blanks they drop taken out, in lower case; "" for none.
function ftScheme(url) {
  var m = /^([A-Za-z][A-Za-z0-9+.\-]*):/.exec(url.replace(/[\u0000-\u0020]/g, ""));
  return m ? m[1].toLowerCase() : "";
}

function ftStyle() {
  var style = document.createElement("style");
  style.textContent =
    ".ft-tree, .ft-tree ul { list-style: none; margin: 0; padding-left: 1.1em; }" +
    ".ft-tree { padding-left: 0.2em; font: 13px sans-serif; white-space: nowrap; }" +
    ".ft-tree li { margin: 2px 0; }" +
    ".ft-tree button { border: 0; background: none; padding: 0 2px 0 0; font: inherit; cursor: pointer; color: inherit; }" +
    ".ft-tree img { width: 16px; height: 16px; vertical-align: text-bottom; margin-right: 3px; border: 0; }" +
    ".ft-tree a { color: #1a3e8c; text-decoration: none; }" +
    ".ft-tree a:hover, .ft-tree a:focus, .ft-tree button:focus { text-decoration: underline; }";
  (document.head || document.documentElement).appendChild(style);
}

function ftIcon(src) {
  var img = document.createElement("img");
  img.src = src;
  img.alt = "";
  return img;
}

function ftLinkItem(node) {
  var li = document.createElement("li");
  li.setAttribute("role", "treeitem");
  var url = ftAddress(node);
  var label = url ? document.createElement("a") : document.createElement("span");
  if (url) {
    label.href = url;
    // A data: document is never shown inside the site's frames.
    if (node.kind === 1 || ftScheme(url) === "data") {
      label.target = "_blank";
      label.rel = "noopener";
    } else {
      label.target = "basefrm";
    }
  }
  label.className = "ft-link";
  label.appendChild(ftIcon(ftImages.doc));
  label.appendChild(document.createTextNode(node.title));
  li.appendChild(label);
  node.element = li;
  return li;
}

function ftFolderItem(node) {
  var li = document.createElement("li");
  li.setAttribute("role", "treeitem");
  var toggle = document.createElement("button");
  toggle.type = "button";
  toggle.className = "ft-folder";
  toggle.ftNode = node;
  toggle.appendChild(ftIcon(ftImages.closed));
  toggle.addEventListener("click", function () { ftSetOpen(node, !node.open); });
  li.appendChild(toggle);
  // A folder with a page of its own shows it in the content frame; the folder's root entry holds
  // the path of the link file on the publishing machine, which means nothing here.
  var url = ftAddress(node);
  if (url && node.parent) {
    var link = document.createElement("a");
    link.href = url;
    if (ftScheme(url) === "data") {
      link.target = "_blank";
      link.rel = "noopener";
    } else {
      link.target = "basefrm";
    }
    link.textContent = node.title;
    link.addEventListener("click", function () { ftSetOpen(node, true); });
    toggle.setAttribute("aria-label", node.title);
    li.appendChild(link);
  } else {
    toggle.appendChild(document.createTextNode(node.title));
  }
  node.element = li;
  node.toggle = toggle;
  node.list = null;
  ftShowOpen(node);
  return li;
}

function ftItem(node) {
  return node.folder ? ftFolderItem(node) : ftLinkItem(node);
}

// Children are drawn the first time their folder opens, so a large tree costs nothing until it is seen.
function ftShowOpen(node) {
  if (!node.element)
    return;
  node.toggle.setAttribute("aria-expanded", node.open ? "true" : "false");
  node.toggle.firstChild.src = node.open ? ftImages.open : ftImages.closed;
  if (node.open && !node.list) {
    node.list = document.createElement("ul");
    node.list.setAttribute("role", "group");
    for (var i = 0; i < node.children.length; i++)
      node.list.appendChild(ftItem(node.children[i]));
    node.element.appendChild(node.list);
  }
  if (node.list)
    node.list.hidden = !node.open;
}

function ftSetOpen(node, open) {
  node.open = open;
  ftShowOpen(node);
}

function ftDraw() {
  if (ftDrawn)
    return;
  ftDrawn = true;
  ftStyle();
  var tree = document.createElement("ul");
  tree.className = "ft-tree";
  tree.setAttribute("role", "tree");
  tree.addEventListener("keydown", ftKey);
  for (var i = 0; i < ftTop.length; i++) {
    if (ftTop[i].folder && !ftTop[i].parent)
      ftTop[i].open = true; // the top folders start open, as the editor shows them
    tree.appendChild(ftItem(ftTop[i]));
  }
  document.body.appendChild(tree);
}

// Up and down move between the entries shown, right opens a folder and left closes it.
function ftKey(event) {
  var entries = Array.prototype.filter.call(
    event.currentTarget.querySelectorAll("button, a[href]"),
    function (e) { return e.offsetParent !== null; });
  var at = entries.indexOf(document.activeElement);
  if (at < 0)
    return;
  var node = document.activeElement.ftNode || null;
  if (event.key === "ArrowDown" && at + 1 < entries.length)
    entries[at + 1].focus();
  else if (event.key === "ArrowUp" && at > 0)
    entries[at - 1].focus();
  else if (event.key === "ArrowRight" && node)
    ftSetOpen(node, true);
  else if (event.key === "ArrowLeft" && node)
    ftSetOpen(node, false);
  else
    return;
  event.preventDefault();
}

function initializeDocument() {
  if (document.body)
    ftDraw();
  else
    document.addEventListener("DOMContentLoaded", ftDraw);
}

// Opens node i of the tree script's order, with the folders around it.
function clickOnNode(i) {
  var node = ftNodes[i];
  if (!node || !node.folder)
    return;
  for (var up = node; up; up = up.parent)
    up.open = true;
  if (ftDrawn) {
    var chain = [];
    for (var at = node; at; at = at.parent)
      chain.unshift(at);
    for (var k = 0; k < chain.length; k++)
      ftShowOpen(chain[k]);
  }
}
