// The emulator's page: the state and the timeline arrive as server-sent
// events; each button sends one action to the REST API.
"use strict";

const PAGE_ACTIONS = {
  signIn: [["logIn", "Log in"], ["closeSignInPage", "Close sign-in page"], ["leaveOpen", "Leave it open"]],
  accountCenter: [["closeAccountCenter", "Close account centre"]],
  realName: [["finishRealName", "Finish real-name page"], ["closeRealName", "Close real-name page"]],
  passwordCheck: [["passPasswordCheck", "Pass password check"], ["failPasswordCheck", "Fail password check"]],
  childGrowth: [["finishChildGrowth", "Finish child-growth page"]],
};
const PAGE_NAMES = {
  signIn: "sign-in page", accountCenter: "account centre", realName: "real-name page",
  passwordCheck: "password check", childGrowth: "child-growth page",
};
const SUMMARY = [
  ["signedIn", "Signed in"], ["userId", "User id"], ["supportedCountries", "Supported countries"],
  ["oauthDomain", "OAuth domain"], ["accessCode", "Access code"], ["signInPage", "Sign-in page, by script"],
  ["accountCenterStatus", "Account centre status"], ["realNameStatus", "Real-name status"],
  ["oobeStatus", "Out-of-box login status"], ["vemiErrType", "Verification error type"],
  ["logoutRegistration", "Logout registration"],
];

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs || {})) node.setAttribute(name, value);
  for (const child of children) node.append(child);
  return node;
}

async function post(path, body, errorId) {
  const error = document.getElementById(errorId);
  error.textContent = "";
  try {
    const response = await fetch(path, {
      method: "POST", headers: { "Content-Type": "application/json" }, body: body,
    });
    if (!response.ok) error.textContent = (await response.json()).error || response.statusText;
  } catch (failure) {
    error.textContent = "the emulator cannot be reached: " + failure;
  }
}

function act(action, target) {
  return post("/api/v1/actions/" + action, JSON.stringify(target), "action-error");
}

function pageRow(client, page) {
  const row = el("div", { class: "page" }, el("b", {}, PAGE_NAMES[page.kind] || page.kind));
  for (const [action, label] of PAGE_ACTIONS[page.kind] || []) {
    const button = el("button", {
      type: "button", "data-action": action, "data-client": client.client, "data-page": page.page,
      "aria-label": label + " (process " + client.processId + ")",
    }, label);
    button.addEventListener("click", () => act(action, { page: page.page }));
    row.append(button);
  }
  if (page.scripted) row.append(el("span", { class: "badge" }, "scripted"));
  return row;
}

// The application's session so far as a scenario file of the test kit.
function saveLink(client) {
  const file = "nxaccount-session-" + client.client + ".json";
  return el("a", {
    class: "save", href: "/api/v1/scenario?client=" + client.client, download: file,
    "data-save": client.client, "aria-label": "Save as scenario (process " + client.processId + ")",
  }, "Save as scenario");
}

function showClients(clients) {
  const table = document.getElementById("apps");
  const body = table.querySelector("tbody");
  body.replaceChildren();
  for (const client of clients.slice().reverse()) {
    const state = !client.connected ? el("span", { class: "badge gone" }, "disconnected")
      : client.pendingSignIn ? el("span", { class: "badge pending" }, "sign-in pending")
      : el("span", { class: "badge" }, "connected");
    const pages = el("td", {});
    if (client.connected) for (const page of client.pages) pages.append(pageRow(client, page));
    body.append(el("tr", { class: client.connected ? "" : "gone", "data-client": client.client },
      el("td", { "data-column": "process" },
        String(client.processId) + (client.platform ? " (" + client.platform + ")" : "")),
      el("td", { "data-column": "client" }, String(client.client)),
      el("td", {}, String(client.sessionId)), el("td", {}, client.appId), el("td", {}, state), pages,
      el("td", {}, saveLink(client))));
  }
  table.hidden = clients.length === 0;
  document.getElementById("no-apps").hidden = clients.length !== 0;
}

function showService(service) {
  const list = document.getElementById("service-summary");
  list.replaceChildren();
  for (const [name, label] of SUMMARY) {
    const value = service[name];
    const text = Array.isArray(value) ? value.join(", ") : typeof value === "boolean" ? (value ? "yes" : "no")
      : String(value);
    list.append(el("dt", {}, label), el("dd", { "data-member": name }, text));
  }
}

function clientLabel(id) {
  const client = window.lastClients.find((c) => c.client === id);
  return client ? "process " + client.processId : id ? "app " + id : "";
}

// The timeline follows new events while it is scrolled to its end; once the
// user scrolls up it stays, and a marker says that new events have come.
const timelineView = { following: true, unseen: 0 };

function timelineAtEnd(list) {
  return list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
}

// The list ends within the window, so that its newest line is never below the fold.
function fitTimeline() {
  const list = document.getElementById("timeline");
  const top = Math.max(0, list.getBoundingClientRect().top);
  list.style.maxHeight = Math.max(160, Math.min(560, window.innerHeight - top - 40)) + "px";
  if (timelineView.following) list.scrollTop = list.scrollHeight;
}

function showNewest() {
  const list = document.getElementById("timeline");
  list.scrollTop = list.scrollHeight;
  timelineView.following = true;
  timelineView.unseen = 0;
  document.getElementById("new-events").hidden = true;
}

function showEvent(event) {
  const list = document.getElementById("timeline");
  const seconds = (event.ms / 1000).toFixed(3) + " s";
  const item = el("li", { class: event.kind, "data-kind": event.kind },
    el("span", {}, seconds), el("span", { class: "kind" }, event.kind), el("span", {}, clientLabel(event.client)),
    el("span", {}, event.text));
  if (event.notification !== undefined) item.setAttribute("data-notification", event.notification);
  if (event.client) item.setAttribute("data-client", event.client);
  if (event.detail) item.append(el("span", { class: "detail" }, event.detail));
  item.setAttribute("data-seq", event.seq);
  list.append(item);
  while (list.children.length > 1000) list.firstChild.remove();
  if (timelineView.following) {
    list.scrollTop = list.scrollHeight;
    return;
  }
  const marker = document.getElementById("new-events");
  timelineView.unseen += 1;
  marker.textContent = timelineView.unseen + " new event" + (timelineView.unseen === 1 ? "" : "s") + " below";
  marker.hidden = false;
}

function sessionTarget() {
  const text = document.getElementById("session").value.trim();
  return text === "" ? {} : { sessionId: Number(text) };
}

function start() {
  window.lastClients = [];
  document.getElementById("hint").textContent = "NXTESTKIT_EMULATOR=" + location.host;
  document.getElementById("log-in").addEventListener("click", () => act("logIn", sessionTarget()));
  document.getElementById("log-out").addEventListener("click", () => act("logOut", sessionTarget()));
  document.getElementById("apply-service").addEventListener("click", () =>
    post("/api/v1/service", document.getElementById("service-json").value, "service-error"));
  const timeline = document.getElementById("timeline");
  // Only the user's scrolling decides: the page's own scrolling ends at the end.
  timeline.addEventListener("scroll", () => {
    timelineView.following = timelineAtEnd(timeline);
    timeline.dataset.following = timelineView.following;
    if (timelineView.following) showNewest();
  });
  document.getElementById("new-events").addEventListener("click", showNewest);
  window.addEventListener("resize", fitTimeline);
  window.addEventListener("scroll", fitTimeline, { passive: true });
  fitTimeline();
  const link = document.getElementById("link");
  const events = new EventSource("/api/v1/events");
  events.addEventListener("open", () => { link.textContent = "live"; });
  events.addEventListener("error", () => { link.textContent = "connection lost; trying again…"; });
  events.addEventListener("state", (message) => {
    const state = JSON.parse(message.data);
    window.lastClients = state.clients;
    showClients(state.clients);
    showService(state.service);
    fitTimeline();
  });
  events.addEventListener("timeline", (message) => showEvent(JSON.parse(message.data)));
}

document.addEventListener("DOMContentLoaded", start);
