// Everything on "/r" comes from the overlay layout.
export default function RecordPage() {
  return null;
}
