// Everything on "/" comes from the overlay layout.
export default function OverlayPage() {
  return null;
}
